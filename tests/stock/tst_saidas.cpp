#include "LedgerTestSupport.h"

#include "frame/CadastroModelo.h"
#include "frame/global.h"
#include "platform/Clock.h"
#include "platform/db/Dataset.h"
#include "sngpc/Transmissao2.h"
#include "stock/Estoque.h"
#include "stock/RegrasSaida.h"
#include "stock/windows/uCad_Saida.h"
#include "registers/windows/uLocalizarProduto.h"
#include "registers/windows/uPesquisaPessoa.h"
#include "stock/windows/uCad_Saida_Venda.h"
#include "testsupport/FechaJanelas.h"
#include "testsupport/FixtureDb.h"
#include "testsupport/ModalDriver.h"
#include "testsupport/ScriptedDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <QtTest>
#include <memory>

// The transfer exit, the return and a distributor's sale driven through their one window class:
// each save, edit, re-dating and deletion leaves the ledger equal to a rebuild; every refusal leaves
// the books untouched.
class TestSaidas : public QObject
{
    Q_OBJECT

    std::unique_ptr<FixtureDb> m_fx;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    int m_produto = 0, m_filial = 0, m_fornecedor = 0;

    Database &db() { return m_fx->db(); }
    QStringList rebuilt()
    {
        Transaction probe(db());
        RecalculaEstoque(0);
        return ledgerLines(db());
    }
    int saldo(const QString &lote, int ano = 2026, int mes = 12)
    {
        return ledger::balanceAt(db(), m_produto, lote, ledger::monthIndex(ano, mes));
    }

    static TfCad_Saida *abre(const QString &codigo)
    {
        if (codigo == "SPT")
            return TfCad_Saida_Transferencia::Abre(nullptr);
        if (codigo == "SPD")
            return TfCad_Saida_Devolucao::Abre(nullptr);
        return TfCad_Saida_Venda_Distribuidor::Abre(nullptr);
    }
    // A saved note (the destination search and the picker that open on their own are closed, as a
    // user would close them).
    TfCad_Saida *nota(const QString &codigo, const QDate &datNf, const QDate &datOperacao, int pessoa = 0)
    {
        TfCad_Saida *w = abre(codigo);
        ModalDriver modais;
        modais.on("fPesquisaPessoa", ModalDriver::reject());
        modais.on("fLocalizarProduto", ModalDriver::reject());
        w->actNovoExecute();
        FixtureDb::preenche(w, {{"NUM_PESSOA", pessoa ? pessoa : m_filial},
                                {"NUM_NF", "123"},
                                {"DAT_NF", datNf},
                                {"DAT_OPERACAO", datOperacao}});
        if (!w->actGravarExecute())
            return nullptr;
        return w;
    }
    // Types an item into the open (or a new) item and saves it.
    bool item(TfCad_Saida *w, const QString &lote, int qtd, int produto = 0)
    {
        if (!w->qryProdutoNf->isEditing()) {
            ModalDriver modais;
            modais.on("fLocalizarProduto", ModalDriver::reject());
            w->NovoItem();
        }
        w->qryProdutoNf->setFieldValue("SEQ_PRODUTO", produto ? produto : m_produto);
        w->qryProdutoNf->setFieldValue("NUM_LOTE_PRODUTO", lote);
        w->qryProdutoNf->setFieldValue("QTD_PRODUTO", qtd);
        if (w->cbxUnidade->isEnabled())
            w->cbxUnidade->setCurrentIndex(w->cbxUnidade->findData(1));
        return w->GravarItem();
    }
    void abreItem(TfCad_Saida *w, int linha)
    {
        w->grdItens->setCurrentIndex(w->grdItens->model()->index(linha, 0));
        w->AbreItem();
    }

private slots:
    void init()
    {
        Clock::set(QDateTime(QDate(2026, 3, 20), QTime(10, 0)));
        m_fx = std::make_unique<FixtureDb>();
        m_fx->estabelecimento({.datInventario = QDate(2026, 1, 31)});
        m_dialogs = std::make_unique<ScriptedDialogs>();
        Tform_modelo::setLarguraTela(1280);
        Usuario.NomPessoa = "Ana";
        m_produto = m_fx->produto("Clonazepam 2mg");
        m_filial = m_fx->pessoa("FIL", "Filial Centro", "11444777000161");
        m_fornecedor = m_fx->pessoa("FOR", "Distribuidora Sul", "04252011000110");
        m_fx->inventario(m_produto, "L1", 15);
        m_fx->inventario(m_produto, "L2", 4);
        RecalculaEstoque(0);
    }
    void cleanup()
    {
        fechaJanelasAbertas();
        m_dialogs.reset();
        m_fx.reset();
        Clock::reset();
        Estabelecimento.SitDistribuidor = false;
        Estabelecimento.DatUltimaTransmissaoAceita = {};
    }

    void semDestinoNaoGrava()
    {
        const QStringList antes = booksDump(db());
        TfCad_Saida *w = abre("SPT");
        ModalDriver modais;
        modais.on("fPesquisaPessoa", ModalDriver::reject());
        w->actNovoExecute();
        FixtureDb::preenche(w, {{"NUM_NF", "9"}, {"DAT_NF", QDate(2026, 3, 2)}, {"DAT_OPERACAO", QDate(2026, 3, 2)}});
        QVERIFY(!w->actGravarExecute());
        QCOMPARE(m_dialogs->lastText(), saida::MsgSelecioneFilial);
        QCOMPARE(modais.seen(), (QStringList{"fPesquisaPessoa", "fPesquisaPessoa"}));
        QVERIFY(w->qryEdicao->isEditing());
        QCOMPARE(booksDump(db()), antes);
    }

    // A new note goes straight to its first item; items are edited with the quantity they give back.
    void itensDaTransferencia()
    {
        TfCad_Saida *w = nota("SPT", QDate(2026, 3, 2), QDate(2026, 3, 3));
        QVERIFY(w);
        QVERIFY(w->pnlItens->isEnabled());
        QVERIFY(w->qryProdutoNf->isEditing()); // "Novo Item" started by itself
        QVERIFY(item(w, "L1", 10));
        QCOMPARE(saldo("L1"), 5);
        QCOMPARE(db().scalar("SELECT COD_UNIDADE_MEDIDA FROM PRODUTO WHERE SEQ_PRODUTO = ?", {m_produto}).toInt(), 1);

        // 10 -> 12 on a batch holding 5: 5 + 10 - 12 >= 0.
        abreItem(w, 0);
        QVERIFY(!w->cbxUnidade->isEnabled()); // the product has its unit now
        QVERIFY(item(w, "L1", 12));
        QCOMPARE(saldo("L1"), 3);
        QCOMPARE(ledgerLines(db()), rebuilt());

        // Another batch: nothing given back there; 12 do not fit in L2's 4, then 4 do.
        abreItem(w, 0);
        const QStringList antes = booksDump(db());
        QVERIFY(!item(w, "L2", 12));
        QVERIFY(m_dialogs->lastText().startsWith(MsgEstoqueInsuficiente));
        QCOMPARE(booksDump(db()), antes);
        QVERIFY(item(w, "L2", 4));
        QCOMPARE(saldo("L1"), 15);
        QCOMPARE(saldo("L2"), 0);
        QCOMPARE(ledgerLines(db()), rebuilt());
    }

    // F10 while an item is open saves the item, as its "Gravar Item" does.
    void f10GravaOItemAberto()
    {
        TfCad_Saida *w = nota("SPT", QDate(2026, 3, 2), QDate(2026, 3, 3));
        QVERIFY(w);
        w->show();
        QApplication::setActiveWindow(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        QVERIFY(w->qryProdutoNf->isEditing());
        w->qryProdutoNf->setFieldValue("SEQ_PRODUTO", m_produto); // as the picker leaves it
        digita(w->fldLote, "L1");
        if (w->cbxUnidade->isEnabled())
            w->cbxUnidade->setCurrentIndex(w->cbxUnidade->findData(1));
        QTest::mouseClick(w->fldQuantidade, Qt::LeftButton);
        QTest::keyClicks(w->fldQuantidade, "3");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
        QVERIFY(!w->qryProdutoNf->isEditing());
        QCOMPARE(saldo("L1"), 12);
        QCOMPARE(ledgerLines(db()), rebuilt());
    }

    void quantidades_data()
    {
        QTest::addColumn<int>("qtd");
        QTest::addColumn<int>("resposta");
        QTest::addColumn<bool>("grava");
        QTest::newRow("99 sem pergunta") << 99 << 0 << true;
        QTest::newRow("100, Não") << 100 << 2 << false;
        QTest::newRow("100, Sim") << 100 << 1 << true;
        QTest::newRow("zero") << 0 << 0 << false;
    }
    void quantidades()
    {
        QFETCH(int, qtd);
        QFETCH(int, resposta);
        QFETCH(bool, grava);
        m_fx->inventario(m_produto, "L9", 200);
        RecalculaEstoque(0);
        TfCad_Saida *w = nota("SPT", QDate(2026, 3, 2), QDate(2026, 3, 3));
        m_dialogs->clear();
        if (resposta)
            m_dialogs->answerChoose(resposta);
        QCOMPARE(item(w, "L9", qtd), grava);
        QCOMPARE(m_dialogs->texts().contains(saida::MsgQuantidadeAlta), qtd > 99);
        if (qtd > 99)
            QCOMPARE(m_dialogs->lastShape().width, 570);
        if (qtd == 0)
            QCOMPARE(m_dialogs->lastText(), saida::MsgInformeQuantidade);
        QCOMPARE(w->qryProdutoNf->isEditing(), !grava);
    }

    // Typed into the real editor of each of the three exits: what it keeps, and the books after each
    // save or refusal.
    void quantidadeDigitada_data() { linhasDeDigitacao(); }
    void quantidadeDigitada()
    {
        QFETCH(QString, digitado);
        QFETCH(QString, mostrado);
        QFETCH(int, guardada);
        m_fx->inventario(m_produto, "L9", 999999);
        RecalculaEstoque(0);
        int saidas = 0;
        for (const char *codigo : {"SPT", "SPD", "SPV"}) {
            TfCad_Saida *w = nota(codigo, QDate(2026, 3, 2), QDate(2026, 3, 3));
            QVERIFY2(w && w->qryProdutoNf->isEditing(), codigo);
            w->qryProdutoNf->setFieldValue("SEQ_PRODUTO", m_produto); // as the picker leaves it
            w->qryProdutoNf->setFieldValue("NUM_LOTE_PRODUTO", "L9");
            if (w->cbxUnidade->isEnabled())
                w->cbxUnidade->setCurrentIndex(w->cbxUnidade->findData(1));
            const QStringList antes = booksDump(db());
            QCOMPARE(digita(w->fldQuantidade, digitado), mostrado);
            m_dialogs->answerChoose(1); // "Sim, está correta!" when more than 99 is asked
            QCOMPARE(w->GravarItem(), guardada > 0);
            if (guardada)
                QCOMPARE(saldo("L9"), 999999 - guardada * ++saidas);
            else
                QCOMPARE(booksDump(db()), antes);
            QCOMPARE(ledgerLines(db()), rebuilt());
            w->close();
        }
    }

    // Re-dating: only the ledger date of the kind moves the items to another month.
    void redatacao_data()
    {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("campo");
        QTest::addColumn<bool>("muda");
        QTest::newRow("transferência, data da saída") << "SPT"
                                                      << "DAT_OPERACAO" << true;
        QTest::newRow("transferência, só a NF") << "SPT"
                                                << "DAT_NF" << false;
        QTest::newRow("devolução, data da saída") << "SPD"
                                                  << "DAT_OPERACAO" << true;
        QTest::newRow("devolução, só a NF") << "SPD"
                                            << "DAT_NF" << false;
        QTest::newRow("venda, data da saída") << "SPV"
                                              << "DAT_OPERACAO" << true;
        QTest::newRow("venda, só a NF") << "SPV"
                                        << "DAT_NF" << false;
    }
    void redatacao()
    {
        QFETCH(QString, codigo);
        QFETCH(QString, campo);
        QFETCH(bool, muda);
        Estabelecimento.SitDistribuidor = codigo != "SPT";
        TfCad_Saida *w = nota(codigo, QDate(2026, 2, 28), QDate(2026, 2, 28));
        QVERIFY(w);
        QVERIFY(item(w, "L1", 6));
        QVERIFY(item(w, "L2", 1));
        QCOMPARE(saldo("L1", 2026, 2), 9);
        FixtureDb::preenche(w, {{campo, QDate(2026, 3, 1)}});
        QVERIFY(w->actGravarExecute());
        QCOMPARE(ledgerLines(db()), rebuilt());
        QCOMPARE(saldo("L1", 2026, 2), muda ? 15 : 9);
        QCOMPARE(saldo("L1", 2026, 3), 9);
    }

    // A transfer exit and a distributor's sale count on the day they leave: invoiced 30/11 and
    // leaving 01/12 they are December's in the ledger and in the file of the week holding 01/12,
    // never in November's file with a date after that file's end.
    void saidaPelaDataDaSaida_data()
    {
        QTest::addColumn<QString>("codigo");
        QTest::newRow("transferência") << "SPT";
        QTest::newRow("venda de distribuidor") << "SPV";
    }
    void saidaPelaDataDaSaida()
    {
        QFETCH(QString, codigo);
        Clock::set(QDateTime(QDate(2026, 12, 10), QTime(10, 0)));
        Estabelecimento.SitDistribuidor = codigo == "SPV";
        TfCad_Saida *w = abre(codigo);
        {
            ModalDriver modais;
            modais.on("fPesquisaPessoa", ModalDriver::reject());
            modais.on("fLocalizarProduto", ModalDriver::reject());
            w->actNovoExecute();
            // as the destination search picks it
            FixtureDb::preenche(w, {{"NUM_PESSOA", codigo == "SPV" ? m_fornecedor : m_filial}});
            digita(w->fldNumNf, "7001");
            digita(w->fldDataNf, "30112026");
            digita(w->fldDataSaida, "01122026");
            QVERIFY(w->actGravarExecute());
        }
        QVERIFY(item(w, "L1", 6));
        QCOMPARE(saldo("L1", 2026, 11), 15);
        QCOMPARE(saldo("L1", 2026, 12), 9);
        QCOMPARE(ledgerLines(db()), rebuilt());

        auto arquivo = [&](const QDate &inicio) {
            const Transmissao2::Geracao g = Transmissao2::geraXml(
                db(), inicio, inicio.addDays(6), Estabelecimento.NumCpfCnpj, m_fx->pasta().path(), false);
            return g.xml + g.inconsistencias.join(u'\n');
        };
        QVERIFY(!arquivo(QDate(2026, 11, 24)).contains("7001"));
        const QString dezembro = arquivo(QDate(2026, 12, 1));
        QVERIFY(dezembro.contains("<numeroNotaFiscal>7001</numeroNotaFiscal>"));
        QVERIFY(dezembro.contains("<dataNotaFiscal>2026-11-30</dataNotaFiscal>"));
        QVERIFY(dezembro.contains("<dataTransferenciaMedicamento>2026-12-01</dataTransferenciaMedicamento>"));
    }

    // With the week of 01/12 accepted by ANVISA, the exit date decides: one inside it is refused
    // whatever the invoice's date, one after it goes even when invoiced inside.
    void saidaJulgadaPelaDataDaSaida_data()
    {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QDate>("datNf");
        QTest::addColumn<QDate>("saida");
        QTest::addColumn<QString>("recusa");
        const QString aceita = " deve ser maior que a data da última transmissão aceita pela Anvisa, 07/12/2026";
        for (const QString &codigo : {QStringLiteral("SPT"), QStringLiteral("SPV")}) {
            const QByteArray c = codigo.toLatin1();
            QTest::addRow("%s saída no período aceito", c.constData())
                << codigo << QDate(2026, 12, 8) << QDate(2026, 12, 7)
                << (codigo == "SPV" ? "A data da VENDA" : "A data da SAÍDA") + aceita;
            QTest::addRow("%s faturada no período, saída depois", c.constData())
                << codigo << QDate(2026, 12, 7) << QDate(2026, 12, 8) << QString();
        }
    }
    void saidaJulgadaPelaDataDaSaida()
    {
        QFETCH(QString, codigo);
        QFETCH(QDate, datNf);
        QFETCH(QDate, saida);
        QFETCH(QString, recusa);
        Clock::set(QDateTime(QDate(2026, 12, 10), QTime(10, 0)));
        Estabelecimento.SitDistribuidor = codigo == "SPV";
        Estabelecimento.DatUltimaTransmissaoAceita = QDateTime(QDate(2026, 12, 7), QTime());
        m_fx->transmissao(QDate(2026, 12, 1), QDate(2026, 12, 7), "M", {{"SIT_ACEITO", "S"}});
        const QStringList antes = booksDump(db());
        TfCad_Saida *w = abre(codigo);
        ModalDriver modais;
        modais.on("fPesquisaPessoa", ModalDriver::reject());
        modais.on("fLocalizarProduto", ModalDriver::reject());
        w->actNovoExecute();
        FixtureDb::preenche(w, {{"NUM_PESSOA", codigo == "SPV" ? m_fornecedor : m_filial}});
        digita(w->fldNumNf, "7002");
        digita(w->fldDataNf, datNf.toString("ddMMyyyy"));
        digita(w->fldDataSaida, saida.toString("ddMMyyyy"));
        m_dialogs->clear();
        QCOMPARE(w->actGravarExecute(), recusa.isEmpty());
        if (recusa.isEmpty()) {
            QVERIFY(item(w, "L1", 2));
            QCOMPARE(saldo("L1", 2026, 12), 13);
            QCOMPARE(ledgerLines(db()), rebuilt());
            return;
        }
        QCOMPARE(m_dialogs->texts().value(0), recusa);
        QVERIFY(w->qryEdicao->isEditing());
        QCOMPARE(booksDump(db()), antes);
    }

    // The lock reads the date the books give the saved note, whichever window opens it: a
    // distributor's sale by its exit even from the sale window, a sale on prescription by its sale
    // even from the distributor's (each is edited in the window of its own kind), and a note without
    // its exit date that the accepted file did not carry is not held as sent, so the user types the
    // date it lacks.
    void travaPelaDataDoLivro_data()
    {
        QTest::addColumn<QString>("janela"); // "SPV" the sale window, "SPVD" the distributor's
        QTest::addColumn<QString>("categoria");
        QTest::addColumn<QDate>("datNf");
        QTest::addColumn<QDate>("saida");
        QTest::addColumn<bool>("noArquivoAceito");
        QTest::addColumn<bool>("travada");
        const QDate dentro(2026, 11, 28), depois(2026, 12, 2);
        QTest::newRow("venda de distribuidor na janela de venda, saída depois")
            << "SPV" << "FOR" << dentro << depois << false << false;
        QTest::newRow("venda de distribuidor na janela de venda, saída no período aceito")
            << "SPV" << "FOR" << depois << dentro << true << true;
        QTest::newRow("venda com receita na janela do distribuidor, receita no período aceito")
            << "SPVD" << "MED" << depois << dentro << false << false;
        QTest::newRow("transferência sem data de saída que nenhum arquivo levou")
            << "SPT" << "FIL" << QDate(2026, 11, 27) << QDate() << false << false;
        // Passes before the change too: what the accepted file carries stays locked.
        QTest::newRow("transferência sem data de saída que o arquivo aceito levou")
            << "SPT" << "FIL" << QDate(2026, 11, 27) << QDate() << true << true;
    }
    void travaPelaDataDoLivro()
    {
        QFETCH(QString, janela);
        QFETCH(QString, categoria);
        QFETCH(QDate, datNf);
        QFETCH(QDate, saida);
        QFETCH(bool, noArquivoAceito);
        QFETCH(bool, travada);
        Clock::set(QDateTime(QDate(2026, 12, 10), QTime(10, 0)));
        Estabelecimento.SitDistribuidor = janela != "SPT";
        Estabelecimento.DatUltimaTransmissaoAceita = QDateTime(QDate(2026, 11, 30), QTime());
        const QString cnpj = "33000167000101";
        const int pessoa = m_fx->pessoa(categoria, "Destino", cnpj);
        const QString codigo = janela == "SPT" ? "SPT" : "SPV";
        const int nota = m_fx->nota(codigo, pessoa, datNf, {},
                                    {{"NUM_NF", "7003"}, {"DAT_OPERACAO", saida.isValid() ? QVariant(saida) : QVariant()}});
        m_fx->item(nota, m_produto, "L1", 3);
        // The accepted week's file, carrying the note by its invoice date or not.
        const QString levada = QString("<saidaMedicamentoTransferencia><notaFiscalTransferenciaMedicamento>"
                                       "<numeroNotaFiscal>7003</numeroNotaFiscal><dataNotaFiscal>%1</dataNotaFiscal>"
                                       "<cnpjDestino>%2</cnpjDestino></notaFiscalTransferenciaMedicamento>"
                                       "<dataTransferenciaMedicamento>%1</dataTransferenciaMedicamento>"
                                       "</saidaMedicamentoTransferencia>")
                                   .arg(datNf.toString(Qt::ISODate), cnpj);
        m_fx->transmissao(QDate(2026, 11, 24), QDate(2026, 11, 30), "M",
                          {{"SIT_ACEITO", "S"},
                           {"XML_TRANSMITIDO", "<mensagemSNGPC>" + (noArquivoAceito ? levada : QString()) + "</mensagemSNGPC>"}});
        RecalculaEstoque(0);
        const QStringList antes = booksDump(db());
        TfCad_Modelo *w = janela == "SPV" ? static_cast<TfCad_Modelo *>(TfCad_Saida_Venda::Abre(nullptr, false))
                                          : abre(janela == "SPT" ? "SPT" : "SPV");
        m_dialogs->clear();
        w->EditarRegistro(nota);
        const auto editada = [] {
            for (QWidget *t : QApplication::topLevelWidgets())
                if (auto *c = qobject_cast<TfCad_Modelo *>(t); c && c->qryEdicao->isEditing())
                    return true;
            return false;
        };
        QCOMPARE(editada(), !travada);
        QCOMPARE(m_dialogs->texts().contains(CadastroModelo::TextoRegistroTransmitido(codigo)), travada);
        if (travada || saida.isValid()) {
            QCOMPARE(booksDump(db()), antes);
            return;
        }
        // The date it lacks, typed after the accepted week: counted there, the ledger as rebuilt.
        auto *s = static_cast<TfCad_Saida *>(w);
        digita(s->fldDataSaida, "02122026");
        QVERIFY2(s->actGravarExecute(), qPrintable(m_dialogs->texts().join('\n')));
        QCOMPARE(saldo("L1", 2026, 11), 15);
        QCOMPARE(saldo("L1", 2026, 12), 12);
        QCOMPARE(ledgerLines(db()), rebuilt());
    }

    void exclusoes()
    {
        TfCad_Saida *w = nota("SPT", QDate(2026, 3, 2), QDate(2026, 3, 3));
        QVERIFY(item(w, "L1", 2));
        QVERIFY(item(w, "L1", 3));
        QVERIFY(item(w, "L2", 4));
        QVERIFY(item(w, "L1", 1));
        // One item: asked, then given back.
        m_dialogs->answerConfirm(true);
        w->grdItens->setCurrentIndex(w->grdItens->model()->index(3, 0));
        w->ExcluirItem();
        QCOMPARE(m_dialogs->lastText(), saida::MsgConfirmaExclusaoItem);
        QCOMPARE(w->qryMovimentacaoProduto->recordCount(), 3);
        QCOMPARE(saldo("L1"), 10);
        QCOMPARE(ledgerLines(db()), rebuilt());
        // The note of three items: one question; all given back.
        w->actCancelarExecute();
        m_dialogs->answerConfirm(true);
        w->actExcluirExecute();
        QCOMPARE(db().scalar("SELECT count(*) FROM NOTA_FISCAL").toInt(), 0);
        QCOMPARE(db().scalar("SELECT count(*) FROM NOTA_FISCAL_ITEM").toInt(), 0);
        QCOMPARE(saldo("L1"), 15);
        QCOMPARE(saldo("L2"), 4);
        QCOMPARE(ledgerLines(db()), rebuilt());
    }

    void destinoPorTipo()
    {
        Estabelecimento.SitDistribuidor = true;
        // A return names its supplier or its branch.
        TfCad_Saida *devolucao = nota("SPD", QDate(2026, 3, 2), QDate(2026, 3, 3), m_fornecedor);
        QVERIFY(devolucao);
        QCOMPARE(devolucao->gbDestino->title(), QString("Destino da Nota Fiscal"));
        QCOMPARE(devolucao->fldNomeDestino->text(), QString("Distribuidora Sul"));
        FixtureDb::preenche(devolucao, {{"NUM_PESSOA", m_filial}});
        QCOMPARE(devolucao->fldNomeDestino->text(), QString("Filial Centro"));

        // A distributor's sale names any destination and copies it into NUM_PESSOA_CLIENTE.
        TfCad_Saida *venda = nota("SPV", QDate(2026, 3, 2), QDate(2026, 3, 3), m_fornecedor);
        QVERIFY(venda);
        QCOMPARE(venda->gbDestino->title(), QString("Destino da Nota Fiscal"));
        QCOMPARE(venda->fldNomeDestino->text(), QString("Distribuidora Sul"));
        QCOMPARE(db().scalar("SELECT NUM_PESSOA_CLIENTE FROM NOTA_FISCAL WHERE COD_TIPO_OPERACAO_NF = 'SPV'").toInt(),
                 m_fornecedor);
        QVERIFY(venda->findChild<QComboBox *>("udDAT_NF"));
        QVERIFY(!devolucao->findChild<QComboBox *>("udDAT_NF"));
    }

    // A distributor returns to a supplier as a user does it: Novo opens the search, which says what
    // it lists; the name typed and the row chosen show in the header, after Gravar and when the note
    // is opened again from the list (whose destination column says what it holds).
    void devolucaoAoFornecedor()
    {
        Estabelecimento.SitDistribuidor = true;
        TfCad_Saida *w = abre("SPD");
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QString titulo;
        ModalDriver modais;
        modais.on<TfPesquisaPessoa>("fPesquisaPessoa", [&](TfPesquisaPessoa *p) {
            titulo = p->windowTitle();
            QTest::keyClicks(p->edtNome, "Distrib");
            QTest::keyClick(p->edtNome, Qt::Key_Return);
            QTest::keyClick(p->grdPessoas, Qt::Key_Return);
        });
        modais.on("fLocalizarProduto", ModalDriver::reject());
        QTest::mouseClick(w->btnNovo, Qt::LeftButton);
        QCOMPARE(titulo, QString("Consulta FILIAL/FORNECEDOR"));
        QCOMPARE(w->gbDestino->title(), QString("Destino da Nota Fiscal"));
        const QStringList fornecedor{"04.252.011/0001-10", "Distribuidora Sul"};
        const auto destino = [w] { return QStringList{w->fldCnpjDestino->text(), w->fldNomeDestino->text()}; };
        QCOMPARE(destino(), fornecedor);

        digita(w->fldNumNf, "321");
        digita(w->fldDataNf, "02032026");
        digita(w->fldDataSaida, "03032026");
        QTest::mouseClick(w->btnGravar, Qt::LeftButton);
        QCOMPARE(m_dialogs->lastText(), CadastroModelo::MsgDadosGravados);
        QCOMPARE(db().scalar("SELECT NUM_PESSOA FROM NOTA_FISCAL WHERE NUM_NF = '321'").toInt(), m_fornecedor);
        QCOMPARE(destino(), fornecedor);

        w->CancelarItem();
        w->actCancelarExecute();
        w->pgControl->setCurrentWidget(w->abaPesquisa);
        QTest::mouseClick(w->btnPesquisar, Qt::LeftButton);
        QCOMPARE(w->gridePesquisa->model()->headerData(3, Qt::Horizontal).toString(), QString("Destino"));
        const QModelIndex linha = w->gridePesquisa->model()->index(0, 3);
        QCOMPARE(linha.data().toString(), fornecedor.at(1));
        const QPoint centro = w->gridePesquisa->visualRect(linha).center();
        QTest::mouseClick(w->gridePesquisa->viewport(), Qt::LeftButton, {}, centro);
        QTest::mouseDClick(w->gridePesquisa->viewport(), Qt::LeftButton, {}, centro);
        QCOMPARE(w->pgControl->currentWidget(), w->abaEdicao);
        QCOMPARE(destino(), fornecedor);
    }

    // A closed date gives its own reason: inside an accepted period of movements the note was sent
    // and accepted; on or before the inventory (whose transmission was accepted), or in no accepted
    // period, it never was, and the lock names the inventory or the last accepted day.
    void dataFechadaDizSeuMotivo_data()
    {
        QTest::addColumn<QDate>("saida");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("antes do inventário")
            << QDate(2026, 1, 20)
            << "A data do registro, 20/01/2026, não é posterior à data do inventário, 31/01/2026: o período até o "
               "inventário está fechado.";
        QTest::newRow("fora dos períodos aceitos")
            << QDate(2026, 2, 3)
            << "A data do registro, 03/02/2026, está num período fechado: a Anvisa já aceitou a transmissão até "
               "15/02/2026.";
        // Passes before the change too.
        QTest::newRow("no período aceito") << QDate(2026, 2, 10) << "Registro já foi TRANSMITIDO e ACEITO pela Anvisa.";
    }
    void dataFechadaDizSeuMotivo()
    {
        QFETCH(QDate, saida);
        QFETCH(QString, motivo);
        m_fx->transmissao(QDate(2026, 1, 31), QDate(2026, 1, 31), "I", {{"SIT_ACEITO", "S"}});
        m_fx->transmissao(QDate(2026, 2, 8), QDate(2026, 2, 15), "M", {{"SIT_ACEITO", "S"}});
        Estabelecimento.DatUltimaTransmissaoAceita = QDateTime(QDate(2026, 2, 15), QTime());
        const int nota = m_fx->nota("SPT", m_filial, saida, saida);
        TfCad_Saida *w = abre("SPT");
        m_dialogs->clear();
        w->EditarRegistro(nota);
        QVERIFY(!w->qryEdicao->isEditing());
        QCOMPARE(m_dialogs->texts(), QStringList{motivo});
        // The books refuse a change there for the same reason.
        w->qryEdicao->edit();
        w->qryEdicao->setFieldValue("NUM_NF", "124");
        QVERIFY(!w->actGravarExecute());
        QCOMPARE(m_dialogs->lastText(), motivo);
    }

    // A distributor's sale has no prescription: its medicine picker speaks of none.
    void vendaDoDistribuidorSemReceita()
    {
        Estabelecimento.SitDistribuidor = true;
        TfCad_Saida *w = nota("SPV", QDate(2026, 3, 2), QDate(2026, 3, 3), m_fornecedor);
        QVERIFY(w);
        w->CancelarItem();
        bool explicacao = true;
        QString texto;
        ModalDriver modais;
        modais.on<TfLocalizarProduto>("fLocalizarProduto", [&](TfLocalizarProduto *p) {
            explicacao = p->lblExplicacao->isVisibleTo(p);
            texto = p->lblExplicacao->text();
            p->reject();
        });
        QTest::mouseClick(w->btnNovoItem, Qt::LeftButton);
        QCOMPARE(modais.seen(), QStringList{"fLocalizarProduto"});
        QVERIFY(!explicacao);
        QVERIFY2(!texto.contains("receitu"), qPrintable(texto));
    }

    // After an item is saved or cancelled the whole item line is grey, as its batch and quantity are,
    // and the picker button starts nothing.
    void linhaDoItemSegueOItem_data()
    {
        QTest::addColumn<bool>("gravar");
        QTest::newRow("gravado") << true;
        QTest::newRow("cancelado") << false;
    }
    void linhaDoItemSegueOItem()
    {
        QFETCH(bool, gravar);
        TfCad_Saida *w = nota("SPT", QDate(2026, 3, 2), QDate(2026, 3, 3));
        QVERIFY(w);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QVERIFY(w->qryProdutoNf->isEditing());
        for (QWidget *c : std::initializer_list<QWidget *>{w->fldProduto, w->btnProduto, w->cbxUnidade})
            QVERIFY(c->isEnabled());
        if (gravar) {
            w->qryProdutoNf->setFieldValue("SEQ_PRODUTO", m_produto); // as the picker leaves it
            digita(w->fldLote, "L1");
            digita(w->fldQuantidade, "2");
            w->cbxUnidade->setCurrentIndex(w->cbxUnidade->findData(1)); // "Caixa(s)", chosen in the list
            QTest::mouseClick(w->btnGravarItem, Qt::LeftButton);
            QCOMPARE(saldo("L1"), 13);
        } else {
            QTest::mouseClick(w->btnCancelarItem, Qt::LeftButton);
        }
        QVERIFY(!w->qryProdutoNf->isEditing());
        for (QWidget *c : std::initializer_list<QWidget *>{w->fldProduto, w->btnProduto, w->cbxUnidade, w->fldLote,
                                                            w->fldQuantidade})
            QVERIFY2(!c->isEnabled(), qPrintable(c->objectName()));
        ModalDriver modais;
        modais.on("fLocalizarProduto", ModalDriver::reject());
        QTest::mouseClick(w->btnProduto, Qt::LeftButton);
        QVERIFY(modais.seen().isEmpty());
        QVERIFY(!w->qryProdutoNf->isEditing());
    }

    void listaDaDevolucao()
    {
        Estabelecimento.SitDistribuidor = true;
        m_fx->nota("SPD", m_filial, QDate(2026, 3, 2));
        m_fx->nota("SPT", m_filial, QDate(2026, 3, 2));
        TfCad_Saida *w = abre("SPD");
        w->actPesquisarExecute(true);
        QCOMPARE(w->qryPesquisa->recordCount(), 1);
        QCOMPARE(w->qryPesquisa->fieldByName("NOM_PESSOA").toString(), QString("Filial Centro"));
    }

    // Each exit's list shows its destination's CNPJ with its punctuation beside the name, as the
    // entries' lists do.
    void listaComCnpjFormatado_data()
    {
        QTest::addColumn<QString>("codigo");
        QTest::newRow("transferência") << "SPT";
        QTest::newRow("devolução") << "SPD";
        QTest::newRow("venda do distribuidor") << "SPV";
    }
    void listaComCnpjFormatado()
    {
        QFETCH(QString, codigo);
        Estabelecimento.SitDistribuidor = true;
        m_fx->nota(codigo, m_filial, QDate(2026, 3, 2));
        TfCad_Saida *w = abre(codigo);
        w->actPesquisarExecute(true);
        QStringList linha;
        for (int coluna = 0; coluna < w->gridePesquisa->model()->columnCount(); ++coluna)
            linha << w->gridePesquisa->model()->index(0, coluna).data().toString();
        QVERIFY2(linha.contains("11.444.777/0001-61") && linha.contains("Filial Centro"), qPrintable(linha.join(u'|')));
    }
};

QTEST_MAIN(TestSaidas)
#include "tst_saidas.moc"
