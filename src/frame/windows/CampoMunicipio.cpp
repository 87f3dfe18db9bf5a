/*
 * Keeps the state and municipality displays in step with the dataset's COD_MUNICIPIO and lets the
 * user change that code through the picker. The constructor builds the widgets, binds a hidden
 * editor to the code field, and connects the button, record changes and edits of that field to
 * escolhe and atualiza. atualiza looks the description up in the database each time it runs.
 * escolhe writes the picked code back through the dataset, whose fieldChanged signal then
 * refreshes the displays. The owner places the widgets with adicionaNaGrade.
 */
#include "frame/windows/CampoMunicipio.h"

#include "frame/Municipio.h"
#include "frame/windows/uLocalizarMunicipio.h"
#include "platform/ExceptionHandler.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "platform/widgets/FieldBinder.h"

#include "frame/windows/uCad_Modelo.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// Matched case-insensitively against the field names that fieldChanged reports.
const QString CampoCodigo = QStringLiteral("COD_MUNICIPIO");
}

CampoMunicipio::CampoMunicipio(FieldBinder *binder, QWidget *pai, QWidget *proximoFoco)
    : QObject(pai), proximo(proximoFoco), m_dataset(binder->dataset())
{
    lblUf = new QLabel(QStringLiteral("Estado"), pai);
    lblUf->setObjectName(QStringLiteral("lblUf"));
    lblMunicipio = new QLabel(QStringLiteral("Município"), pai);
    lblMunicipio->setObjectName(QStringLiteral("lblMunicipio"));
    fldUf = new QLineEdit(pai);
    fldUf->setObjectName(QStringLiteral("fldUf"));
    fldMunicipio = new QLineEdit(pai);
    fldMunicipio->setObjectName(QStringLiteral("fldMunicipio"));
    for (QLineEdit *e : {fldUf, fldMunicipio}) {
        // Not typed into: the focus passes them by, a click opens the picker.
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        // The filter turns a mouse press on either display into a call to escolhe (see
        // eventFilter).
        e->installEventFilter(this);
    }
    fldCodMunicipio = new QLineEdit(pai);
    fldCodMunicipio->setObjectName(QStringLiteral("fldCodMunicipio"));
    fldCodMunicipio->hide();
    binder->bind(fldCodMunicipio, CampoCodigo);
    // The captions point at the hidden bound editor, so marking them required applies to the code
    // field itself.
    lblUf->setBuddy(fldCodMunicipio);
    lblMunicipio->setBuddy(fldCodMunicipio);
    btnPesquisarMunicipio = new QPushButton(QStringLiteral("Pesquisar Município"), pai);
    btnPesquisarMunicipio->setObjectName(QStringLiteral("btnPesquisarMunicipio"));
    btnPesquisarMunicipio->setFocusPolicy(Qt::NoFocus);

    connect(btnPesquisarMunicipio, &QPushButton::clicked, this, guarded([this](bool) { escolhe(); }));
    // recordChanged covers moving between records; the fieldChanged handler reacts only to
    // COD_MUNICIPIO, so edits to other fields trigger no database lookup.
    connect(m_dataset, &Dataset::recordChanged, this, guarded([this] { atualiza(); }));
    connect(m_dataset, &Dataset::fieldChanged, this, guarded([this](const QString &campo) {
                if (campo.compare(CampoCodigo, Qt::CaseInsensitive) == 0)
                    atualiza();
            }));
    // Fills the displays for the record that is current at construction.
    atualiza();
}

void CampoMunicipio::adicionaNaGrade(QGridLayout *grade, int linha, bool obrigatorio)
{
    if (obrigatorio) {
        TfCad_Modelo::MarcaObrigatorio(lblUf, fldCodMunicipio);
        TfCad_Modelo::MarcaObrigatorio(lblMunicipio, fldCodMunicipio);
    }
    grade->addWidget(lblUf, linha, 0);
    grade->addWidget(fldUf, linha, 1);
    grade->addWidget(lblMunicipio, linha, 2);
    grade->addWidget(fldMunicipio, linha, 3);
    grade->addWidget(btnPesquisarMunicipio, linha, 4);
}

void CampoMunicipio::atualiza()
{
    DescricaoMunicipio d;
    // An open but empty dataset that is not inserting has no record to read, so the default
    // description is shown instead.
    if (m_dataset->isOpen() && (m_dataset->isEditing() || !m_dataset->isEmpty()))
        d = DescreveMunicipio(m_dataset->database(), m_dataset->fieldByName(CampoCodigo));
    fldMunicipio->setText(d.municipio);
    fldUf->setText(d.uf);
}

void CampoMunicipio::escolhe()
{
    // Uses the same guard as atualiza; 0 is passed to the picker when there is no record.
    const int atual = m_dataset->isOpen() && (m_dataset->isEditing() || !m_dataset->isEmpty())
                          ? m_dataset->fieldByName(CampoCodigo).toInt()
                          : 0;
    const std::optional<int> escolhido = EscolheMunicipio(fldMunicipio->window(), atual);
    // A cancelled picker (no value) changes nothing, and a choice made while the record is not
    // being edited is dropped. Writing the code fires fieldChanged, which runs atualiza.
    if (escolhido && m_dataset->isEditing())
        m_dataset->setFieldValue(CampoCodigo, *escolhido);
    // The focus moves even after a cancel; because proximo is a QPointer, a destroyed target reads
    // as null and is skipped.
    if (proximo)
        proximo->setFocus();
}

bool CampoMunicipio::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == fldUf || watched == fldMunicipio) && event->type() == QEvent::MouseButtonPress) {
        guarded([this] { escolhe(); })();
        // Consumes the press so the read-only line edit does not handle it as well.
        return true;
    }
    return QObject::eventFilter(watched, event);
}
