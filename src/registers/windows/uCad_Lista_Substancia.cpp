#include "registers/windows/uCad_Lista_Substancia.h"

#include "app/windows/EditoresCadastro.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "platform/widgets/FieldBinder.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

TfCad_Lista_Substancia::TfCad_Lista_Substancia(QWidget *parent)
    : TfCad_Modelo(parent, QStringLiteral("fCad_Lista_Substancia"))
{
    QWidget *aba = abaEdicao;
    fldCodLista = campoTexto(QStringLiteral("fldCodLista"), QStringLiteral("COD_LISTA_SUBSTANCIA"), 2);
    fldCodLista->setMaximumWidth(60);
    // Typed in upper case.
    connect(fldCodLista, &QLineEdit::textEdited, fldCodLista, [this](const QString &texto) {
        const int cursor = fldCodLista->cursorPosition();
        fldCodLista->setText(texto.toUpper());
        fldCodLista->setCursorPosition(cursor);
    });
    fldDesLista = campoTexto(QStringLiteral("fldDesLista"), QStringLiteral("DES_LISTA_SUBSTANCIA"), 150);
    fldTipoReceituario = new QComboBox(aba);
    fldTipoReceituario->setObjectName(QStringLiteral("fldTipoReceituario"));
    binder()->bindLookup(fldTipoReceituario, QStringLiteral("SEQ_TIPO_RECEITUARIO"),
                         FieldBinder::Lookup{QStringLiteral("tbTipoReceituario"),
                                             QStringLiteral("SELECT SEQ_TIPO_RECEITUARIO, DES_TIPO_RECEITUARIO FROM "
                                                            "TIPO_RECEITUARIO ORDER BY DES_TIPO_RECEITUARIO"),
                                             QStringLiteral("SEQ_TIPO_RECEITUARIO"), QStringLiteral("DES_TIPO_RECEITUARIO"),
                                             15});
    fldFundamentoLegal = new QPlainTextEdit(aba);
    fldFundamentoLegal->setObjectName(QStringLiteral("fldFundamentoLegal"));
    binder()->bind(fldFundamentoLegal, QStringLiteral("DES_FUNDAMENTO_LEGAL"));

    auto *g = new QGridLayout(aba);
    g->addWidget(RotuloCampo(aba, QStringLiteral("Código"), fldCodLista, true), 0, 0);
    g->addWidget(fldCodLista, 0, 1, Qt::AlignLeft);
    g->addWidget(RotuloCampo(aba, QStringLiteral("Descrição"), fldDesLista, true), 1, 0);
    g->addWidget(fldDesLista, 1, 1);
    g->addWidget(RotuloCampo(aba, QStringLiteral("Tipo Receita"), fldTipoReceituario, true), 2, 0);
    g->addWidget(fldTipoReceituario, 2, 1);
    g->addWidget(RotuloCampo(aba, QStringLiteral("Fundamento Legal"), fldFundamentoLegal), 3, 0, Qt::AlignTop);
    g->addWidget(fldFundamentoLegal, 3, 1);
    g->setColumnStretch(1, 1);
    g->setRowStretch(3, 1);

    ColunasPesquisa = {{QStringLiteral("COD_LISTA_SUBSTANCIA"), QStringLiteral("CÓDIGO"), 70},
                       {QStringLiteral("DES_LISTA_SUBSTANCIA"), QStringLiteral("DESCRIÇÃO"), 400},
                       {QStringLiteral("SEQ_TIPO_RECEITUARIO"), QStringLiteral("TIPO RECEITUÁRIO"), 300}};
    // The list shows the prescription type's description.
    modeloPesquisa->celula = [this](int linha, const QString &campo, int role) -> QVariant {
        if (role != Qt::DisplayRole || campo != u"SEQ_TIPO_RECEITUARIO")
            return {};
        return m_tiposReceituario.value(qryPesquisa->value(linha, campo).toLongLong());
    };
}

TfCad_Lista_Substancia *TfCad_Lista_Substancia::Abre(QWidget *pai, bool forcado)
{
    auto *janela = new TfCad_Lista_Substancia(pai);
    janela->FecharAoGravar = forcado;
    janela->Abrir(QStringLiteral("Lista de Substâncias"), QStringLiteral("LISTA_SUBSTANCIA"),
                  QStringLiteral("COD_LISTA_SUBSTANCIA"), QStringLiteral("LISTA_SUBSTANCIA"), forcado,
                  QStringLiteral("fldCodLista"));
    return janela;
}

void TfCad_Lista_Substancia::actPesquisarExecute(bool silencioso)
{
    m_tiposReceituario.clear();
    QSqlQuery q = qryGeral->database().exec(QStringLiteral("SELECT SEQ_TIPO_RECEITUARIO, DES_TIPO_RECEITUARIO FROM TIPO_RECEITUARIO"));
    while (q.next())
        m_tiposReceituario.insert(q.value(0).toLongLong(), q.value(1).toString());
    TfCad_Modelo::actPesquisarExecute(silencioso);
}

void TfCad_Lista_Substancia::qryEdicaoNewRecord(Dataset &ds)
{
    TfCad_Modelo::qryEdicaoNewRecord(ds);
    ds.setFieldValue(QStringLiteral("SIT_CANCELADO"), QStringLiteral("N"));
}
