/*
 * The loss exit window ("SPP"): one SAIDA_PRODUTO_PERDA row per medicine batch lost, with its loss
 * type, dates and unit and, for a return to the supplier, the supplier and invoice number. Saving
 * checks the product, required fields, quantity, stock on the entry date and date order, then
 * posts through the note controller together with the product's unit. m_anterior keeps the row's
 * product, batch and quantity from when edit began, so that the stock check gives a changed loss
 * its old quantity back. Deletion also goes through the controller.
 */
#include "stock/windows/uCad_Perda.h"

#include "frame/Funcoes.h"
#include "frame/global.h"
#include "frame/CadastroModelo.h"
#include "platform/Clock.h"
#include "platform/ExceptionHandler.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "platform/widgets/FieldBinder.h"
#include "frame/windows/EditoresCadastro.h"
#include "frame/windows/FiltroEventos.h"
#include "registers/windows/uLocalizarProduto.h"
#include "stock/RegrasSaida.h"
#include "stock/windows/ComponentesSaida.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QToolButton>

namespace {

// The search list: the losses with their product, type, unit and supplier, wrapped so that the
// criteria apply to its columns.
const QString SqlLista = QStringLiteral(
    "SELECT * FROM (SELECT S.*, P.DES_PRODUTO || ' ' || ifnull(P.DES_APRESENTACAO, '') AS PRODUTO_APRESENTACAO, "
    "T.DES_TIPO_PERDA_PRODUTO, P.NUM_REG_MIN_SAUDE, P.DES_PRODUTO, P.DES_APRESENTACAO, P.COD_UNIDADE_MEDIDA, "
    ) + saida::SqlClasseTerapeutica + QStringLiteral(", U.DES_UNIDADE_MEDIDA, F.NOM_PESSOA AS NOM_FORNECEDOR "
    "FROM SAIDA_PRODUTO_PERDA S "
    "JOIN PRODUTO P ON P.SEQ_PRODUTO = S.SEQ_PRODUTO "
    "JOIN TIPO_PERDA_PRODUTO T ON T.SEQ_TIPO_PERDA_PRODUTO = S.SEQ_TIPO_PERDA_PRODUTO "
    "LEFT JOIN UNIDADE_MEDIDA U ON U.COD_UNIDADE_MEDIDA = P.COD_UNIDADE_MEDIDA "
    "LEFT JOIN PESSOA F ON F.NUM_PESSOA = S.NUM_PESSOA) PERDAS");

// Column names used by the binder, the save checks and the search grid alike.
const QString Produto = QStringLiteral("SEQ_PRODUTO");
const QString Lote = QStringLiteral("NUM_LOTE_PRODUTO");
const QString QuantidadeCampo = QStringLiteral("QTD_PRODUTO_PERDA");

} // namespace

TfCad_Perda::TfCad_Perda(QWidget *parent) : TfCad_Modelo(parent, QStringLiteral("fCad_Perda"))
{
    CodigoMovimento = QStringLiteral("SPP");
    OrdemPesquisa = QStringLiteral("DAT_OPERACAO DESC, PRODUTO_APRESENTACAO");
    qryPesquisa->setSql(SqlLista);
    // The controller works on qryEdicao under this movement code; DataEnviada answers with the
    // note's sent date as the controller holds it.
    m_nota = std::make_unique<MovementNoteController>(CodigoMovimento, *qryEdicao);
    DataEnviada = [this] { return m_nota->sentDate(); };

    // Read-only and not bound to a column: the product is set only through the picker (button or
    // double click), and this text is filled by LocalizaProduto and mostraProduto.
    fldProduto = new QLineEdit(abaEdicao);
    fldProduto->setObjectName(QStringLiteral("fldProduto"));
    fldProduto->setReadOnly(true);
    fldProduto->setToolTip(QStringLiteral("Clique na Lupa ao lado para selecionar um produto."));
    btnProduto = new QToolButton(abaEdicao);
    btnProduto->setObjectName(QStringLiteral("btnProduto"));
    btnProduto->setText(QStringLiteral("..."));
    // Batches hold up to 30 characters: a batch taken from the picker is never cut.
    fldLote = campoTexto(QStringLiteral("fldLote"), Lote, kMaxLote);
    fldQuantidade = campoTexto(QStringLiteral("fldQuantidade"), QuantidadeCampo);
    EditorQuantidade(fldQuantidade);
    // Lists only loss types not cancelled (sit_cancelado 'N' or null), by description; the combo
    // stores SEQ_TIPO_PERDA_PRODUTO.
    cbxTipoPerda = lookup(QStringLiteral("cbxTipoPerda"), QStringLiteral("SEQ_TIPO_PERDA_PRODUTO"),
                          QStringLiteral("SELECT *  FROM TIPO_PERDA_PRODUTO where sit_cancelado = 'N' or "
                                         "sit_cancelado is null ORDER BY DES_TIPO_PERDA_PRODUTO"),
                          QStringLiteral("SEQ_TIPO_PERDA_PRODUTO"), QStringLiteral("DES_TIPO_PERDA_PRODUTO"));
    fldDataPerda = campoTexto(QStringLiteral("fldDataPerda"), QStringLiteral("DAT_PERDA_PRODUTO"));
    fldDataPerda->setToolTip(QStringLiteral("Informe a data que ocorreu a perda do medicamento"));
    fldDataLancamento = campoTexto(QStringLiteral("fldDataLancamento"), QStringLiteral("DAT_OPERACAO"));
    fldDataLancamento->setToolTip(QStringLiteral("Informe a data atual para processamento e envio à Anvisa"));
    // Not bound to a column: the save reads the chosen unit from it and writes that unit to the
    // product only while the combo is enabled.
    cbxUnidade = new QComboBox(abaEdicao);
    cbxUnidade->setObjectName(QStringLiteral("cbxUnidade"));
    saida::preencheUnidades(cbxUnidade);

    // Hidden at first; tipoPerdaMudou shows it only for the return-to-supplier loss type.
    gbNotaFiscal = new QGroupBox(QStringLiteral("Dados da Nota Fiscal"), abaEdicao);
    gbNotaFiscal->setObjectName(QStringLiteral("gbNotaFiscal"));
    fldCnpjFornecedor = new QLineEdit(gbNotaFiscal);
    fldCnpjFornecedor->setObjectName(QStringLiteral("fldCnpjFornecedor"));
    fldCnpjFornecedor->setReadOnly(true);
    fldNomeFornecedor = new QLineEdit(gbNotaFiscal);
    fldNomeFornecedor->setObjectName(QStringLiteral("fldNomeFornecedor"));
    fldNomeFornecedor->setReadOnly(true);
    btnFornecedor = new QToolButton(gbNotaFiscal);
    btnFornecedor->setObjectName(QStringLiteral("btnFornecedor"));
    btnFornecedor->setText(QStringLiteral("..."));
    // The invoice number takes up to 9 characters; moved into the group so that it shows and hides
    // with it.
    fldNumNf = campoTexto(QStringLiteral("fldNumNf"), QStringLiteral("NUM_NF"), 9);
    fldNumNf->setParent(gbNotaFiscal);
    auto *nf = new QGridLayout(gbNotaFiscal);
    nf->addWidget(new QLabel(QStringLiteral("CNPJ"), gbNotaFiscal), 0, 0);
    nf->addWidget(fldCnpjFornecedor, 0, 1);
    nf->addWidget(fldNomeFornecedor, 0, 2);
    nf->addWidget(btnFornecedor, 0, 3);
    nf->addWidget(new QLabel(QStringLiteral("Nº Nota Fiscal"), gbNotaFiscal), 1, 0);
    nf->addWidget(fldNumNf, 1, 1);
    gbNotaFiscal->hide();

    auto *produto = new QWidget(abaEdicao);
    auto *linhaProduto = new QHBoxLayout(produto);
    linhaProduto->setContentsMargins(0, 0, 0, 0);
    linhaProduto->addWidget(fldProduto, 1);
    linhaProduto->addWidget(btnProduto);
    linha(saida::faixaEstabelecimento(abaEdicao));
    linha({QStringLiteral("Nome do Medicamento"), produto});
    linha({QStringLiteral("Nº Lote"), fldLote, true}, {QStringLiteral("Quantidade"), fldQuantidade, true});
    linha({QStringLiteral("Tipo de Perda do Medicamento"), cbxTipoPerda, true});
    linha({QStringLiteral("Data da Perda"), fldDataPerda, true},
          {QStringLiteral("Data do Lançamento"), fldDataLancamento, true});
    linha({QStringLiteral("Unidade Medida"), cbxUnidade});
    linha(gbNotaFiscal);

    // Choosing one of the "Últimos" entries runs the search at once.
    QComboBox *ultimos = saida::criaUltimos(pnlPesquisa, QStringLiteral("udDAT_OPERACAO"));
    criterio(QStringLiteral("Data Perda"), QStringLiteral("igDAT_PERDA_PRODUTO"), 90, QStringLiteral("!99/99/9999;1; "));
    criterio(QStringLiteral("Nº Lote"), QStringLiteral("igNUM_LOTE_PRODUTO"), 110);
    criterio(QStringLiteral("Nº Reg. MS"), QStringLiteral("igNUM_REG_MIN_SAUDE"), 130,
             QStringLiteral("!9.9999.9999.999-9;1; "));
    criterio(QStringLiteral("Fornecedor"), QStringLiteral("lkNOM_FORNECEDOR"), 200);
    criterio(QStringLiteral("Nota Fiscal"), QStringLiteral("igNUM_NF"), 90);
    criterio(QStringLiteral("Últimos"), ultimos, 90);
    connect(ultimos, &QComboBox::activated, this, guarded([this](int) { actPesquisarExecute(); }));

    // The quantity lost is a whole number of units, whatever the column's stored type.
    for (Dataset *d : {qryEdicao, qryPesquisa}) {
        // Any handler already set is kept and run first, so the format is added to it rather than
        // replacing it.
        auto formata = d->afterOpen;
        d->afterOpen = [formata](Dataset &ds) {
            if (formata)
                formata(ds);
            // Checked because either dataset may be opened without the quantity column.
            if (ds.hasField(QuantidadeCampo))
                ds.setDisplayFormat(QuantidadeCampo, QStringLiteral("##0"));
        };
    }

    // Each entry is the column, its caption and its width.
    ColunasPesquisa = {{QStringLiteral("DAT_OPERACAO"), QStringLiteral("Lançamento"), 80},
                       {QStringLiteral("PRODUTO_APRESENTACAO"), QStringLiteral("Medicamento"), 260},
                       {QStringLiteral("DES_TIPO_PERDA_PRODUTO"), QStringLiteral("Tipo Perda"), 140},
                       {Lote, QStringLiteral("Lote"), 90},
                       {QStringLiteral("NUM_REG_MIN_SAUDE"), QStringLiteral("Nº Registro MS"), 110},
                       {QStringLiteral("DAT_PERDA_PRODUTO"), QStringLiteral("Data Perda"), 80},
                       {QuantidadeCampo, QStringLiteral("Qtd"), 50},
                       {QStringLiteral("DES_UNIDADE_MEDIDA"), QStringLiteral("Unidade"), 80},
                       {QStringLiteral("DES_CLASSE_TERAPEUTICA"), QStringLiteral("Classe Terapêutica"), 120},
                       {QStringLiteral("NOM_FORNECEDOR"), QStringLiteral("Fornecedor/Distribuidor"), 200},
                       {QStringLiteral("NUM_NF"), QStringLiteral("Nota Fiscal"), 80}};

    connect(btnProduto, &QToolButton::clicked, this, guarded([this](bool) { LocalizaProduto(); }));
    connect(btnFornecedor, &QToolButton::clicked, this, guarded([this](bool) { LocalizaFornecedor(); }));
    // The binder is committed first so that the dataset holds the newly chosen type before
    // tipoPerdaMudou reads it; focus moves to the loss date only on the edit tab.
    connect(cbxTipoPerda, &QComboBox::activated, this, guarded([this](int) {
                binder()->commit();
                tipoPerdaMudou();
                if (pgControl->currentWidget() == abaEdicao)
                    fldDataPerda->setFocus();
            }));
    (new FiltroEventos(this, [this](QObject *, QEvent *e) {
        if (e->type() == QEvent::MouseButtonDblClick)
            guarded([this] { LocalizaProduto(); })();
        return false;
    }))->observa(fldProduto);
    // Every record change refreshes the invoice group and the supplier shown; a field change does
    // so only for NUM_PESSOA, compared without case.
    connect(qryEdicao, &Dataset::recordChanged, this, guarded([this] {
                tipoPerdaMudou();
                mostraFornecedor();
            }));
    connect(qryEdicao, &Dataset::fieldChanged, this, guarded([this](const QString &campo) {
                if (campo.compare(QStringLiteral("NUM_PESSOA"), Qt::CaseInsensitive) == 0)
                    mostraFornecedor();
            }));
}

TfCad_Perda::~TfCad_Perda()
{
    EncerraFiltros();
}

// Opens the window over SAIDA_PRODUTO_PERDA keyed by SEQ_SAIDA_PRODUTO_PERDA, with "-" as its
// list.
TfCad_Perda *TfCad_Perda::Abre(QWidget *pai, bool forcado)
{
    return abreCadastro<TfCad_Perda>(pai, forcado,
                                     {QStringLiteral("Saída por Perda"), QStringLiteral("SAIDA_PRODUTO_PERDA"),
                                      QStringLiteral("SEQ_SAIDA_PRODUTO_PERDA"), QStringLiteral("-"),
                                      QStringLiteral("fldLote")});
}

// The group shows only when there is a row (open and in edit, or not empty) whose type equals
// TipoDevolucaoFornecedor; a null type reads as 0 through toInt.
void TfCad_Perda::tipoPerdaMudou()
{
    const bool nota = qryEdicao->isOpen() && (qryEdicao->isEditing() || !qryEdicao->isEmpty())
                      && qryEdicao->fieldByName(QStringLiteral("SEQ_TIPO_PERDA_PRODUTO")).toInt() == TipoDevolucaoFornecedor;
    gbNotaFiscal->setVisible(nota);
}

void TfCad_Perda::mostraFornecedor()
{
    // With no row the person is 0; the CNPJ is formatted only when saida::destino gives one, so an
    // empty CNPJ leaves the field blank.
    const qint64 pessoa = qryEdicao->isOpen() && (qryEdicao->isEditing() || !qryEdicao->isEmpty())
                              ? qryEdicao->fieldByName(QStringLiteral("NUM_PESSOA")).toLongLong()
                              : 0;
    const saida::Destino d = saida::destino(qryEdicao->database(), pessoa);
    fldCnpjFornecedor->setText(d.cnpj.isEmpty() ? QString() : FormataCPFCNPJ(d.cnpj));
    fldNomeFornecedor->setText(d.nome);
}

// The product's unit is remembered so that cancelling an edit can show it again; an unknown
// product clears the text.
void TfCad_Perda::mostraProduto()
{
    const saida::ProdutoSaida p = saida::produto(qryEdicao->database(), qryEdicao->fieldByName(Produto).toLongLong());
    fldProduto->setText(p.existe ? p.texto : QString());
    m_unidadeLembrada = p.unidade;
    saida::mostraUnidade(cbxUnidade, m_unidadeLembrada, p.existe);
}

void TfCad_Perda::qryEdicaoNewRecord(Dataset &ds)
{
    // The base handler runs first; the entry date then defaults to today.
    TfCad_Modelo::qryEdicaoNewRecord(ds);
    ds.setFieldValue(QStringLiteral("DAT_OPERACAO"), Clock::today());
}

void TfCad_Perda::actNovoExecute()
{
    // The base may refuse to start a new record, leaving the dataset out of edit; nothing else
    // runs then.
    TfCad_Modelo::actNovoExecute();
    if (!qryEdicao->isEditing())
        return;
    // A new loss has no earlier quantity to give back, the displays are cleared, and the picker
    // opens straight away.
    m_nota->headerNew();
    m_anterior = TProdutoEstoque{};
    fldProduto->clear();
    fldCnpjFornecedor->clear();
    fldNomeFornecedor->clear();
    saida::mostraUnidade(cbxUnidade, 0, false);
    m_unidadeLembrada = 0;
    LocalizaProduto();
}

void TfCad_Perda::actAlterarExecute()
{
    // As in actNovoExecute, nothing runs unless the dataset went into edit.
    TfCad_Modelo::actAlterarExecute();
    if (!qryEdicao->isEditing())
        return;
    m_nota->headerEditing();
    // Product, batch and quantity as stored before the edit, used by the stock check on save.
    m_anterior = TProdutoEstoque{};
    m_anterior.SeqProdutoAnterior = qryEdicao->fieldByName(Produto).toInt();
    m_anterior.NumLoteAnterior = qryEdicao->fieldByName(Lote).toString();
    m_anterior.QuantidadeAnterior = qryEdicao->fieldByName(QuantidadeCampo).toInt();
}

void TfCad_Perda::actCancelarExecute()
{
    // After the base cancel the remembered unit is shown again and the restored row's product
    // redisplayed.
    TfCad_Modelo::actCancelarExecute();
    m_anterior = TProdutoEstoque{};
    saida::mostraUnidade(cbxUnidade, m_unidadeLembrada, false);
    if (qryEdicao->isOpen() && !qryEdicao->isEmpty())
        mostraProduto();
}

void TfCad_Perda::gridePesquisaDblClick()
{
    // After opening a row from the search grid, its product text and unit are shown.
    TfCad_Modelo::gridePesquisaDblClick();
    if (qryEdicao->isOpen() && !qryEdicao->isEmpty())
        mostraProduto();
}

void TfCad_Perda::LocalizaProduto()
{
    // Only in edit; the picker lists exits ("S") for this movement code, and a Resultado other
    // than 1 means nothing was chosen.
    if (!qryEdicao->isEditing())
        return;
    TfLocalizarProduto picker(this);
    picker.TipoMovimento = CodigoMovimento;
    picker.Sentido = QStringLiteral("S");
    picker.Localizar();
    if (picker.Resultado != 1)
        return;
    const ProdutoEscolhido p = picker.Escolhido();
    fldProduto->setText(p.PRODUTO_APRESENTACAO);
    qryEdicao->setFieldValue(Produto, p.SEQ_PRODUTO);
    // The batch is stored trimmed; the product's unit is remembered and shown.
    qryEdicao->setFieldValue(Lote, p.NUM_LOTE.trimmed());
    m_unidadeLembrada = p.COD_UNIDADE_MEDIDA.toInt();
    saida::mostraUnidade(cbxUnidade, m_unidadeLembrada, true);
    cbxTipoPerda->setFocus();
    // The type's list opens only while the window is shown, since a popup on a hidden window is of
    // no use.
    if (isVisible())
        cbxTipoPerda->showPopup();
}

void TfCad_Perda::LocalizaFornecedor()
{
    if (!qryEdicao->isEditing())
        return;
    // A result of 0 or less means no supplier was chosen and the row is left as it was.
    const qint64 pessoa = saida::pesquisaPessoaJuridica(this, QStringLiteral("FOR"),
                                                        QStringLiteral("Consulta Fornecedor/Distribuidor"));
    if (pessoa <= 0)
        return;
    qryEdicao->setFieldValue(QStringLiteral("NUM_PESSOA"), pessoa);
    mostraFornecedor();
}

bool TfCad_Perda::actGravarExecute()
{
    // Not in edit answers false with no message.
    if (!qryEdicao->isEditing())
        return false;
    // Moving focus and committing the binder puts any text still being typed into the dataset
    // before the fields are read.
    focusNextChild();
    binder()->commit();
    const int produto = qryEdicao->fieldByName(Produto).toInt();
    // The checks run in order and the first failure stops the save: product, required fields,
    // quantity, stock, unit, then the dates.
    if (produto <= 0) {
        Informa(saida::MsgNenhumProduto);
        return false;
    }
    if (!ValidaCamposObrigatorios(abaEdicao))
        return false;
    const QString lote = qryEdicao->fieldByName(Lote).toString().trimmed();
    const int quantidade = qryEdicao->fieldByName(QuantidadeCampo).toInt();
    if (!saida::aceitaQuantidade(quantidade, fldQuantidade))
        return false;
    // What the edited loss gives back to its own batch.
    const int devolvida = m_anterior.SeqProdutoAnterior == produto
                                  && ledger::batchKey(m_anterior.NumLoteAnterior.trimmed()) == ledger::batchKey(lote)
                              ? m_anterior.QuantidadeAnterior
                              : 0;
    const QDate lancamento = qryEdicao->fieldByName(QStringLiteral("DAT_OPERACAO")).toDate();
    // Stock is checked as at the start of the entry date, or with a null QDateTime when that date
    // is empty or invalid; on failure focus goes to the quantity.
    if (!VerificaEstoque(produto, lote, quantidade, devolvida, true,
                         lancamento.isValid() ? lancamento.startOfDay() : QDateTime())) {
        fldQuantidade->setFocus();
        return false;
    }
    if (!saida::exigeUnidade(cbxUnidade))
        return false;
    const int unidade = saida::unidadeEscolhida(cbxUnidade);
    const QDate perda = qryEdicao->fieldByName(QStringLiteral("DAT_PERDA_PRODUTO")).toDate();
    // The entry date may not come before the loss date; when either date is missing the rule is
    // skipped.
    if (lancamento.isValid() && perda.isValid() && lancamento < perda) {
        Informa(saida::MsgDataPerda);
        fldDataPerda->setFocus();
        return false;
    }

    // Read before saving, since the save may change the combo's state.
    const bool unidadeNova = cbxUnidade->isEnabled();
    MovementNoteController::HeaderSave r;
    const int tag = qryEdicao->tag;
    qryEdicao->tag = 9;   // the success notice comes once the booking is in
    try {
        // The base save and the product's unit run inside the controller's save; the lambda
        // answers false when the base save fails, and the unit is written only after the base save
        // succeeded.
        r = m_nota->saveHeader([&] {
            if (!TfCad_Modelo::actGravarExecute())
                return false;
            if (unidadeNova)
                saida::gravaUnidadeProduto(qryEdicao->database(), produto, unidade);
            return true;
        });
    } catch (const Error &e) {
        qryEdicao->tag = tag;
        Informa(e.message());
        return false;
    }
    qryEdicao->tag = tag;
    // A save the controller refused answers false without the success notice.
    if (!r.saved)
        return false;
    // After a save the earlier quantity no longer applies, and the saved row's product and the
    // search list are refreshed before the notice.
    m_anterior = TProdutoEstoque{};
    mostraProduto();
    AtualizaPesquisa();
    Informa(CadastroModelo::MsgDadosGravados, CadastroModelo::CaptionInformacao);
    return true;
}

void TfCad_Perda::actExcluirExecute()
{
    // Only with a row; a transmitted record is refused, and two confirmations are needed.
    if (!qryEdicao->isOpen() || qryEdicao->isEmpty())
        return;
    if (RegistroTransmitido())
        return;
    if (!Confirma(CadastroModelo::MsgConfirmaExclusao) || !Confirma(CadastroModelo::MsgTemCerteza))
        return;
    // Any pending edit is dropped before the controller deletes the note.
    qryEdicao->cancel();
    try {
        m_nota->deleteNote();
    } catch (const Error &e) {
        Informa(e.message());
        return;
    }
    fldProduto->clear();
    AtualizaBotoes();
    AtualizaPesquisa();
}
