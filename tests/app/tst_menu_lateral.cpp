/*
 * Checks the side menu's fixed model and the rules attached to it: the header groups in display
 * order, each group's buttons and captions, which groups and commands each mode shows, the guards
 * that run before a command acts, and how the exception filter turns a thrown exception into a box
 * kind and a text. A fake context answers the guards' queries from plain fields and logs, in
 * order, every window activation, notice and question. Each `_data` table is paired with a slot
 * that fetches its columns by name, so a column added to one must be fetched in the other. Every
 * row builds its own context, so no state passes between rows.
 */
#include "app/FiltroExcecao.h"
#include "app/MenuLateral.h"
#include "platform/Errors.h"
#include "platform/db/DbError.h"

#include <QtTest>
#include <stdexcept>

using namespace MenuLateral;

namespace {

// Each query returns a field the row sets. The defaults describe a technically responsible user, a
// confirmed inventory, a set inventory date, non-distributor mode and a live connection, so a row
// only has to state what differs.
class ContextoFalso : public Contexto
{
public:
    bool rt = true;
    QString janelaAberta;
    bool inventario = true;
    bool dataInventario = true;
    bool dist = false;
    bool conectado = true;
    // Answers taken front-first by `confirma`. Once the list is empty, every further question is
    // declined.
    QList<bool> respostas;
    // The log the rows compare whole, in order: "ativar:" plus the window name for each activation
    // attempt, and the raw text of each notice or question.
    QStringList mostrados;

    bool responsavelTecnico() override { return rt; }
    bool ativarJanela(const QString &nome) override
    {
        // The attempt is logged before the result is known, so a failed activation still shows up
        // in the log.
        mostrados << "ativar:" + nome;
        // Activation succeeds only for the window the row marked as open. With `janelaAberta`
        // empty, any non-empty name reports that no window is open.
        return nome == janelaAberta;
    }
    bool inventarioConfirmado() override { return inventario; }
    bool dataInventarioDefinida() override { return dataInventario; }
    bool distribuidor() override { return dist; }
    bool online() override { return conectado; }
    void informa(const QString &texto) override { mostrados << texto; }
    bool confirma(const QString &texto) override
    {
        mostrados << texto;
        // The answers are consumed in turn. For example, with one queued "sim", the first question
        // gets true and the second gets false.
        return respostas.isEmpty() ? false : respostas.takeFirst();
    }
};

} // namespace

class TestMenuLateral : public QObject
{
    Q_OBJECT

private slots:
    // Checks that `grupos()` lists headers in display order and that `ordemProjeto` holds a
    // separate index per header.
    void cabecalhosNaOrdemDeExibicao()
    {
        QStringList nomes, rotulos;
        QList<int> ordens;
        for (const Grupo &g : grupos()) {
            nomes << g.nome;
            rotulos << g.rotulo;
            ordens << g.ordemProjeto;
        }
        QCOMPARE(nomes, (QStringList{"gpCadastroPessoa", "gpCadastroProduto", "gpInventario", "gpMovimentacao",
                                     "btnEnviarDadosAvisa", "gpRelatoriosObrigatorios", "gpOutrosRelatorios",
                                     "gpManualSistema", "gpCopiaSeguranca", "gpFaleConosco", "gpQuivarel",
                                     "gpFerramentas", "gpNoticias", "bntSair"}));
        QCOMPARE(rotulos, (QStringList{"Cadastro de Pessoas", "Cadastro de Medicamento", "Inventário",
                                       "Entradas & Saídas", "Enviar Dados p/ Anvisa", "Relatórios Obrigatórios",
                                       "Outros Relatórios", "Manual do Sistema", "Cópia de Segurança",
                                       "Fale Conosco", "Quivarel", "Ferramentas", "Anvisa", "Sair"}));
        // The two orders differ. `btnEnviarDadosAvisa` is fifth on screen but carries 9, and
        // `gpFerramentas` and `gpNoticias` carry 12 and 11, the reverse of their display order.
        QCOMPARE(ordens, (QList<int>{0, 1, 2, 3, 9, 4, 5, 6, 7, 8, 10, 12, 11, 13}));
    }

    // Each row names a header and its buttons as they appear, in order. The comparison is
    // positional, so reordering the model breaks a row even when the set of buttons is the same.
    void botoesDeCadaCabecalho_data()
    {
        QTest::addColumn<QString>("grupo");
        QTest::addColumn<QStringList>("botoes");   // "name=caption"
        QTest::newRow("pessoas") << "gpCadastroPessoa"
            << QStringList{"btnCadResponsavelTecnico=Responsável Técnico", "btnCadCliente=Cliente",
                           "btnCadMedico=Prescritor", "btnCadOperador=Operador",
                           "btnCadEstabelecimento=Estabelecimento", "btnCadFornecedor_Filial=Fornecedor/Filial",
                           "btnCadLaboratorio=Laboratório", "btnCad_Permissao_Acesso=Permissão de Acesso"};
        QTest::newRow("medicamento") << "gpCadastroProduto"
            << QStringList{"btnFCad_Produto=Medicamento", "btnCad_DCB=DCB", "btnCad_Lista_Substancia=Lista Substância"};
        QTest::newRow("inventário") << "gpInventario"
            << QStringList{"btnCadInventario=Cadastrar / Enviar",
                           "btn_importar_inventario_atual=Importar Inventário (Anvisa)",
                           "btnImportar_xml_site_anvisa=Importar Inventário Inicial",
                           "btn_importar_inventario_xml=Importar do Arquivo XML",
                           "OutlookButton2=Importar do Site Anvisa"};
        QTest::newRow("movimentação") << "gpMovimentacao"
            << QStringList{"btnCadSaidaVenda=Saída por Venda", "btnImportar_Nfe=Importar Nota Fiscal",
                           "bntCadEntradaCompra=Entrada por Compra",
                           "btnCadEntradaTranferencia=Entrada por Transferência",
                           "btnCadSaidaTransferencia=Saída por Transferência",
                           "btnCadDevolucao=Saída por Devolução", "btnCadPerda=Saída por Perda",
                           "btnImportarMovimentacao=Importar Movimentação"};
        QTest::newRow("anvisa envio") << "btnEnviarDadosAvisa"
            << QStringList{"btnEnviarFormatoSngpc2=Consultar/Enviar XML",
                           "btnVerificarStatusTransmissao=Verificar Status Transmissão",
                           "btnEnviarFormatoSngpc1=Consultar/Enviar XML 1.0",
                           "btnTestarVelocidadeConexao=Teste sua Conexão"};
        QTest::newRow("obrigatórios") << "gpRelatoriosObrigatorios"
            << QStringList{"btnRelRMNRA=RMNRA", "btnRelRMNRB=RMNRB2", "btnRelBMPO=BMPO",
                           "btnRelFolhaRegistro=Livro de Registro Esp.", "btnRelRMV=RMV"};
        QTest::newRow("outros") << "gpOutrosRelatorios"
            << QStringList{"btnRelExtratoProdutoLote=Extrato Medicamento (Lote)",
                           "btnRelExtratoProdutoData=Extrato Medicamento", "btnRelPerda=Saídas Perdas",
                           "btnRelSaidaVenda=Saídas Vendas", "btnQryAnalyzer=QryAnalyzer",
                           "btnRelBalancete=Balancete", "OutlookButton1=Balancete por Lote",
                           "btnRelnventario=Inventário", "btnRelCompras=Compras",
                           "btnRelTransferencias=Transferências", "btnRelDatValidade=Data Validade",
                           "btnRelDevolucao=Devolução", "btnRelEstoqueAtual=Estoque Atual"};
        QTest::newRow("cópia") << "gpCopiaSeguranca"
            << QStringList{"btnRecuperarBkpWeb=Recuperar do Servidor", "btnFazerCopiaRemota=Fazer Cópia Remota",
                           "btnRecuperarBkp=Recuperar Cópia Local", "btnFazerBkp=Fazer Cópia Local",
                           "btnAlterarSenhaBackupRemoto=Alterar Senha Bkp Remoto"};
        QTest::newRow("fale conosco") << "gpFaleConosco" << QStringList{"btnFaleConosco=Enviar E-mail"};
        QTest::newRow("quivarel") << "gpQuivarel"
            << QStringList{"btnInformativos=Informativos", "btnCriarAtalho=Criar Atalho no Desktop",
                           "btnVerificarConexaoWeb=Verificar Internet"};
        QTest::newRow("ferramentas") << "gpFerramentas"
            << QStringList{"btnRecalcularEstoque=Recalcular Estoque", "btnApagarInventario=Apagar o Inventário",
                           "bntAdicionarPortaFirewall=Verificar Porta 21",
                           "btnApagarMovimentacoes=Apagar (Entrada/Saídas)", "btnCompactarBd=Reparação de Dados",
                           "OutlookButton4=Adicionar Exceção Firewall"};
        QTest::newRow("anvisa") << "gpNoticias"
            << QStringList{"btnAnvisaNoticias=Notícias", "btnAnvisaSngpc=S.N.G.P.C",
                           "btnAnvisaCheckList=Pré-Requisitos",
                           "btnAnvisaConsultarMedicamento=Consultar Medicamento",
                           "OutlookButton3=Consulta Medicamento Geral", "btnAnvisaInformeTecnico=Informes Técnicos",
                           "btnAnvisaSiteUploadXml=Site para Enviar o XML"};
        // These two headers are found by `grupo()` yet hold no buttons. The empty list asserts
        // exactly that.
        QTest::newRow("manual") << "gpManualSistema" << QStringList{};
        QTest::newRow("sair") << "bntSair" << QStringList{};
    }

    void botoesDeCadaCabecalho()
    {
        QFETCH(QString, grupo);
        QFETCH(QStringList, botoes);
        // An unknown name gives a null pointer, and `QVERIFY` ends the row before it is
        // dereferenced.
        const Grupo *g = MenuLateral::grupo(grupo);
        QVERIFY(g);
        QStringList tem;
        for (const Comando &c : g->botoes)
            tem << c.nome + "=" + c.rotulo;
        QCOMPARE(tem, botoes);
    }

    // Only two mode combinations are tabled: a pharmacy with support off, and a distributor with
    // support on.
    void visibilidadePorModo_data()
    {
        QTest::addColumn<bool>("distribuidor");
        QTest::addColumn<bool>("suporte");
        QTest::addColumn<QStringList>("visiveis");
        QTest::addColumn<QStringList>("ocultos");
        // Commands hidden in both tabled modes. Each row appends them to its own hidden list.
        const QStringList sempreOcultos{"btnCad_Lista_Substancia", "OutlookButton2", "btnEnviarFormatoSngpc1",
                                        "btnTestarVelocidadeConexao", "btnRelExtratoProdutoLote",
                                        "bntAdicionarPortaFirewall", "OutlookButton4", "btnAnvisaCheckList",
                                        "OutlookButton3", "btnImportarMovimentacao",
                                        "btnVerificarStatusTransmissao"};
        // The two rows mirror each other. What the pharmacy shows, such as the submission header
        // and the RMNRA/RMNRB/BMPO reports, the distributor-in-support mode hides, and the reverse
        // holds for the returns, RMV, register book and QryAnalyzer entries.
        QTest::newRow("farmácia")
            << false << false
            << QStringList{"btnEnviarDadosAvisa", "btnCadSaidaVenda", "btnAnvisaSngpc", "btnRelBMPO", "btnRelRMNRA",
                           "btnRelRMNRB"}
            << sempreOcultos + QStringList{"btnRelDevolucao", "btnCadDevolucao", "btnRelRMV",
                                           "btnRelFolhaRegistro", "btnQryAnalyzer"};
        QTest::newRow("distribuidor em suporte")
            << true << true
            << QStringList{"btnCadSaidaVenda", "btnRelDevolucao", "btnCadDevolucao", "btnRelRMV",
                           "btnRelFolhaRegistro", "btnQryAnalyzer"}
            << sempreOcultos + QStringList{"btnEnviarDadosAvisa", "btnAnvisaSngpc", "btnRelBMPO", "btnRelRMNRA",
                                           "btnRelRMNRB"};
    }

    void visibilidadePorModo()
    {
        QFETCH(bool, distribuidor);
        QFETCH(bool, suporte);
        QFETCH(QStringList, visiveis);
        QFETCH(QStringList, ocultos);
        Modo modo;
        modo.distribuidor = distribuidor;
        modo.suporte = suporte;
        // A name is tried as a group first and then as a command. An unknown name counts as
        // hidden, so a misspelt entry in `ocultos` passes silently while the same slip in
        // `visiveis` fails.
        auto vis = [&](const QString &nome) {
            if (const Grupo *g = grupo(nome))
                return visivel(g->visibilidade, modo);
            const Comando *c = comando(nome);
            return c && visivel(c->visibilidade, modo);
        };
        for (const QString &n : visiveis)
            QVERIFY2(vis(n), qPrintable(n));
        for (const QString &n : ocultos)
            QVERIFY2(!vis(n), qPrintable(n));
        // Holds in both modes: the contact button stays disabled whatever the flags are.
        QVERIFY(!comando("btnFaleConosco")->habilitado);
    }

    // `situacao` is a semicolon list of tokens that `guardas` turns into context fields, and each
    // "sim" queues one yes answer. `age` is the expected result of `verificaGuardas`, and
    // `mostrados` is the exact expected log.
    void guardas_data()
    {
        QTest::addColumn<QString>("comando");
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<bool>("age");
        QTest::addColumn<QStringList>("mostrados");
        // Only the restriction notice appears and no activation is logged, so the role check runs
        // before any window is looked up.
        QTest::newRow("operador no responsável técnico")
            << "btnCadResponsavelTecnico" << "operador" << false << QStringList{MsgAcessoRestrito};
        // When the window is already open, activating it ends the guard with false and nothing
        // else is shown.
        QTest::newRow("janela já aberta vem à frente")
            << "btnCadCliente" << "aberta:fCad_Cliente" << false << QStringList{"ativar:fCad_Cliente"};
        QTest::newRow("cliente abre") << "btnCadCliente" << "" << true << QStringList{"ativar:fCad_Cliente"};
        // The empty log means no activation is even attempted for this command, so each press
        // opens a new window.
        QTest::newRow("estabelecimento abre sempre outra") << "btnCadEstabelecimento" << "" << true << QStringList{};
        QTest::newRow("relatório sem inventário")
            << "btnRelRMNRA" << "sem-inventario" << false << QStringList{MsgInventarioNaoConfirmado};
        // For the transmission window, activation is tried before the inventory check. An open
        // window wins, and the inventory notice never appears.
        QTest::newRow("transmissão aberta antes do inventário")
            << "btnEnviarFormatoSngpc2" << "aberta:fCad_Transmissao2;sem-inventario" << false
            << QStringList{"ativar:fCad_Transmissao2"};
        // With no open window, both entries appear in that order and the command is refused.
        QTest::newRow("transmissão sem inventário")
            << "btnEnviarFormatoSngpc2" << "sem-inventario" << false
            << QStringList{"ativar:fCad_Transmissao2", MsgInventarioNaoConfirmado};
        // Here the guard is inverted: the initial import is refused while an inventory exists.
        QTest::newRow("importação inicial com inventário")
            << "btnImportar_xml_site_anvisa" << "" << false << QStringList{MsgInventarioJaConfirmado};
        // `inventario` is still true in this row, yet the import proceeds, so this guard reads
        // `dataInventarioDefinida`, not `inventarioConfirmado`.
        QTest::newRow("importação inicial sem inventário")
            << "btnImportar_xml_site_anvisa" << "sem-data" << true << QStringList{};
        QTest::newRow("movimentação JSON sem inventário")
            << "btnImportarMovimentacao" << "sem-data" << false << QStringList{MsgInventarioNecessario};
        // The same missing date that blocks the JSON import in the row above is ignored in
        // distributor mode.
        QTest::newRow("movimentação JSON de distribuidor")
            << "btnImportarMovimentacao" << "sem-data;distribuidor" << true << QStringList{};
        QTest::newRow("cópia remota off-line")
            << "btnFazerCopiaRemota" << "offline" << false << QStringList{MsgSemConexao};
        // A header name is passed here, so `comando()` also resolves `gpFaleConosco`, and the
        // contact header carries its own off-line message.
        QTest::newRow("fale conosco off-line")
            << "gpFaleConosco" << "offline" << false << QStringList{MsgSemConexaoFaleConosco};
        QTest::newRow("recalcular sem inventário")
            << "btnRecalcularEstoque" << "sem-inventario" << false << QStringList{MsgInventarioNaoConfirmado};
        // No "sim" is queued, so `confirma` declines. The question is still logged and the guard
        // returns false.
        QTest::newRow("recalcular recusado")
            << "btnRecalcularEstoque" << "" << false << QStringList{"Confirma o recálculo do estoque?"};
        QTest::newRow("recalcular aceito")
            << "btnRecalcularEstoque" << "sim" << true << QStringList{"Confirma o recálculo do estoque?"};
        // Two yes answers are queued but never used: the restriction is checked before any
        // question, so only its notice appears.
        QTest::newRow("apagar inventário por operador")
            << "btnApagarInventario" << "operador;sim;sim" << false << QStringList{MsgAcessoRestrito};
        // One "sim" accepts the warning and leaves the follow-up "Tem certeza ?" declined. Both
        // questions are logged, and the command does not act.
        QTest::newRow("apagar inventário: segunda pergunta recusada")
            << "btnApagarInventario" << "sim" << false
            << QStringList{"Antes de realizar este procedimento, faça uma cópia de segurança. \n\r\n\rDeseja "
                           "prosseguir com a LIMPEZA do INVENTÁRIO ?",
                           "Tem certeza ?"};
        // Two "sim" answers accept both questions, so the repair proceeds after the same two-step
        // confirmation.
        QTest::newRow("reparação aceita") << "btnCompactarBd" << "sim;sim" << true
            << QStringList{"Antes de realizar este procedimento, faça uma cópia de segurança. \n\r\n\rDeseja "
                           "prosseguir com o reparo do banco de dados ?",
                           "Tem certeza ?"};
    }

    void guardas()
    {
        QFETCH(QString, comando);
        QFETCH(QString, situacao);
        QFETCH(bool, age);
        QFETCH(QStringList, mostrados);
        ContextoFalso ctx;
        // `SkipEmptyParts` lets an empty `situacao` leave every default in place. Tokens not
        // matched below are ignored.
        for (const QString &s : situacao.split(';', Qt::SkipEmptyParts)) {
            // "aberta:" is 7 characters long, so `mid(7)` yields the window name; for example,
            // "aberta:fCad_Cliente" gives "fCad_Cliente".
            if (s == "operador") ctx.rt = false;
            else if (s.startsWith("aberta:")) ctx.janelaAberta = s.mid(7);
            else if (s == "sem-inventario") ctx.inventario = false;
            else if (s == "sem-data") ctx.dataInventario = false;
            else if (s == "distribuidor") ctx.dist = true;
            else if (s == "offline") ctx.conectado = false;
            else if (s == "sim") ctx.respostas << true;
        }
        const Comando *c = MenuLateral::comando(comando);
        QVERIFY(c);
        QCOMPARE(verificaGuardas(*c, ctx), age);
        QCOMPARE(ctx.mostrados, mostrados);
    }

    // `caixa` holds the integer value of `FiltroExcecao::Caixa`, which the slot compares after
    // casting back.
    void filtroDeExcecoes_data()
    {
        QTest::addColumn<int>("tipo");   // 0 std::runtime_error, 1 DbError Other, 2 Error, 3 DbError kind
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<int>("caixa");
        QTest::addColumn<QString>("texto");
        using FiltroExcecao::Caixa;
        const int erro = int(Caixa::Erro);
        const int info = int(Caixa::Informacao);
        const QString inconsistencia = FiltroExcecao::MsgInconsistencia;
        // Classification by words in the message: "duplicate" inside a sentence gives the error
        // box with "Já Cadastrado".
        QTest::newRow("duplicate") << 0 << "The changes were not successful because they would create duplicate values"
                                   << erro << "Já Cadastrado";
        QTest::newRow("duplicado") << 1 << "Valor Duplicado no índice" << erro << "Já Cadastrado";
        // The same word at the very start of the message is not matched, while the row above
        // matches it after a space. This row falls through to the generic information text.
        QTest::newRow("sem espaço antes") << 0 << "duplicate key" << info
                                          << "Ocorreu um problema no QUIVAREL.\n\r\n\rduplicate key";
        QTest::newRow("data inválida") << 0 << "'31/02/2026' is not a valid date" << erro << "Data Inválida";
        // A `DbError` of kind Other is still read by words; "data" here leads to "Data Inválida".
        QTest::newRow("mensagem sobre data") << 1 << "Tipo de data incompatível" << erro << "Data Inválida";
        QTest::newRow("provedor") << 0 << "Erro no provedor de dados" << erro << inconsistencia;
        QTest::newRow("fail") << 0 << "Operation failed" << erro << inconsistencia;
        QTest::newRow("corrupt") << 1 << "database disk image is corrupt here" << erro << inconsistencia;
        // The message holds "duplicate", "data" and "fail", and the duplicate result is chosen, so
        // that rule is checked before the date and failure rules.
        QTest::newRow("primeira regra vence") << 0 << "a duplicate data fail" << erro << "Já Cadastrado";
        // With no rule matched, the box is informational, and its text is the fixed prefix, a
        // blank-line break, and the original message unchanged.
        QTest::newRow("outro") << 0 << "Algo inesperado" << info << "Ocorreu um problema no QUIVAREL.\n\r\n\rAlgo inesperado";
        // This message contains " data", yet the program's own `Error` gets the generic text, so
        // its messages are not classified by words.
        QTest::newRow("erro nosso não é lido por palavras")
            << 2 << "Informe a data de entrada" << info
            << "Ocorreu um problema no QUIVAREL.\n\r\n\rInforme a data de entrada";
        // The message contains "failed", which by words would give the inconsistency text. The
        // `DuplicateKey` kind decides instead.
        QTest::newRow("chave duplicada tipada") << 3 << "UNIQUE constraint failed: X.Y" << erro << "Já Cadastrado";
    }

    void filtroDeExcecoes()
    {
        QFETCH(int, tipo);
        QFETCH(QString, mensagem);
        QFETCH(int, caixa);
        QFETCH(QString, texto);
        std::exception_ptr e;
        switch (tipo) {
        case 0: e = std::make_exception_ptr(std::runtime_error(mensagem.toStdString())); break;
        case 1: e = std::make_exception_ptr(DbError(DbError::Kind::Other, mensagem)); break;
        case 2: e = std::make_exception_ptr(Error(mensagem)); break;
        // `default` covers 3 and any other value.
        default: e = std::make_exception_ptr(DbError(DbError::Kind::DuplicateKey, mensagem)); break;
        }
        // `classifica` receives an `exception_ptr`, so each case is matched by its thrown type
        // just as a caught exception would be.
        const FiltroExcecao::Aviso aviso = FiltroExcecao::classifica(e);
        QCOMPARE(int(aviso.caixa), caixa);
        QCOMPARE(aviso.texto, texto);
    }

    // Cases decided by type alone: `Abort` asks for no box at all, the `NotADatabase` kind gives
    // the inconsistency text, and `std::invalid_argument` gives the incorrect-value text.
    void filtroPorTipo()
    {
        using namespace FiltroExcecao;
        QCOMPARE(classifica(std::make_exception_ptr(Abort())).caixa, Caixa::Nenhuma);
        QCOMPARE(classifica(std::make_exception_ptr(DbError(DbError::Kind::NotADatabase, "file is not a database")))
                     .texto,
                 MsgInconsistencia);
        QCOMPARE(classifica(std::make_exception_ptr(std::invalid_argument("stoi"))).texto, MsgValorIncorreto);
    }
};

// No widget is built, since the fake context stands in for every dialog, so a core application is
// enough.
QTEST_GUILESS_MAIN(TestMenuLateral)
#include "tst_menu_lateral.moc"
