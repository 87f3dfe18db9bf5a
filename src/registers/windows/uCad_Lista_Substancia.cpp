/*
 * Edits the controlled-substance lists: an upper-case code of up to two characters, a description,
 * a prescription type and a free-text legal basis. The search list holds the prescription type as
 * its sequence number. Each search therefore first reloads a map from sequence to description, and
 * the list model's cell hook shows the description in that column. New lists start as not
 * cancelled.
 */
#include "registers/windows/uCad_Lista_Substancia.h"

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
    fldCodLista = campoTexto(QStringLiteral("fldCodLista"), QStringLiteral("COD_LISTA_SUBSTANCIA"), 2);
    fldCodLista->setMaximumWidth(60);
    // Typed in upper case.
    connect(fldCodLista, &QLineEdit::textEdited, fldCodLista, [this](const QString &texto) {
        // setText moves the cursor to the end, so its position is saved and restored. Without
        // this, typing in the middle of the code would jump the cursor.
        const int cursor = fldCodLista->cursorPosition();
        fldCodLista->setText(texto.toUpper());
        fldCodLista->setCursorPosition(cursor);
    });
    fldDesLista = campoTexto(QStringLiteral("fldDesLista"), QStringLiteral("DES_LISTA_SUBSTANCIA"), 150);
    fldTipoReceituario = new QComboBox(abaEdicao);
    fldTipoReceituario->setObjectName(QStringLiteral("fldTipoReceituario"));
    // The combo lists descriptions sorted by name and stores the chosen sequence number in
    // SEQ_TIPO_RECEITUARIO.
    binder()->bindLookup(fldTipoReceituario, QStringLiteral("SEQ_TIPO_RECEITUARIO"),
                         FieldBinder::Lookup{QStringLiteral("tbTipoReceituario"),
                                             QStringLiteral("SELECT SEQ_TIPO_RECEITUARIO, DES_TIPO_RECEITUARIO FROM "
                                                            "TIPO_RECEITUARIO ORDER BY DES_TIPO_RECEITUARIO"),
                                             QStringLiteral("SEQ_TIPO_RECEITUARIO"), QStringLiteral("DES_TIPO_RECEITUARIO"),
                                             15});
    fldFundamentoLegal = new QPlainTextEdit(abaEdicao);
    fldFundamentoLegal->setObjectName(QStringLiteral("fldFundamentoLegal"));
    binder()->bind(fldFundamentoLegal, QStringLiteral("DES_FUNDAMENTO_LEGAL"));

    linha({QStringLiteral("Código"), fldCodLista, true});
    linha({QStringLiteral("Descrição"), fldDesLista, true});
    linha({QStringLiteral("Tipo Receita"), fldTipoReceituario, true});
    // The legal basis takes the rest of the tab, its caption at the top.
    const int memo = linha({QStringLiteral("Fundamento Legal"), fldFundamentoLegal});
    gradeEdicao()->setAlignment(rotuloDe(fldFundamentoLegal), Qt::AlignTop);
    // linha returns the new row's index, and that row gets stretch factor 1 so the memo grows with
    // the window.
    gradeEdicao()->setRowStretch(memo, 1);

    ColunasPesquisa = {{QStringLiteral("COD_LISTA_SUBSTANCIA"), QStringLiteral("CÓDIGO"), 70},
                       {QStringLiteral("DES_LISTA_SUBSTANCIA"), QStringLiteral("DESCRIÇÃO"), 400},
                       {QStringLiteral("SEQ_TIPO_RECEITUARIO"), QStringLiteral("TIPO RECEITUÁRIO"), 300}};
    // The list shows the prescription type's description.
    modeloPesquisa->celula = [this](int linha, const QString &campo, int role) -> QVariant {
        // Only display text in the prescription-type column is replaced.
        if (role != Qt::DisplayRole || campo != u"SEQ_TIPO_RECEITUARIO")
            return {};
        // For example, a row whose sequence is 3 shows the description stored under key 3. A
        // sequence missing from the map shows an empty string, because QHash::value returns a
        // default QString.
        return m_tiposReceituario.value(qryPesquisa->value(linha, campo).toLongLong());
    };
}

TfCad_Lista_Substancia *TfCad_Lista_Substancia::Abre(QWidget *pai, bool forcado)
{
    return abreCadastro<TfCad_Lista_Substancia>(pai, forcado,
                                                {QStringLiteral("Lista de Substâncias"), QStringLiteral("LISTA_SUBSTANCIA"),
                                                 QStringLiteral("COD_LISTA_SUBSTANCIA"),
                                                 QStringLiteral("LISTA_SUBSTANCIA"), QStringLiteral("fldCodLista")});
}

void TfCad_Lista_Substancia::actPesquisarExecute(bool silencioso)
{
    // The map is cleared and reloaded on each search, so types added or renamed since the last
    // search show correctly. It is loaded before the base search so it is ready when rows are
    // shown.
    m_tiposReceituario.clear();
    QSqlQuery q = qryGeral->database().exec(QStringLiteral("SELECT SEQ_TIPO_RECEITUARIO, DES_TIPO_RECEITUARIO FROM TIPO_RECEITUARIO"));
    // If the query yields no rows, the map stays empty and the column shows blanks.
    while (q.next())
        m_tiposReceituario.insert(q.value(0).toLongLong(), q.value(1).toString());
    TfCad_Modelo::actPesquisarExecute(silencioso);
}

void TfCad_Lista_Substancia::qryEdicaoNewRecord(Dataset &ds)
{
    TfCad_Modelo::qryEdicaoNewRecord(ds);
    // Set after the base defaults so it takes precedence.
    ds.setFieldValue(QStringLiteral("SIT_CANCELADO"), QStringLiteral("N"));
}
