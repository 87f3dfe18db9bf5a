/*
 * Shows notes fetched one at a time through ObtemInformativo, stepping forwards or backwards from
 * the sequence number of the note on show. Mostrar makes the window, runs MostrarDicas and deletes
 * it; the window appears only if a first note came. The template's title panel and exit button are
 * hidden, and the window's own Fechar button triggers the template's exit action.
 */
#include "support/windows/uDica.h"

#include "frame/uWebServices.h"
#include "platform/ExceptionHandler.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

TfDica::TfDica(QWidget *parent) : Tform_modelo(parent, QStringLiteral("fDica"))
{
    setWindowTitle(QStringLiteral("Dicas e Truques / Mensagens"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    pnlTitulo->setFixedHeight(0);
    pnlTitulo->hide();
    btnSair->hide();
    actSair->setText(QStringLiteral("Fechar"));
    resize(520, 360);

    auto *layout = new QVBoxLayout(pnlDados);
    lblTituloDica = new QLabel(QStringLiteral("Você Sabia ???"), pnlDados);
    lblTituloDica->setObjectName(QStringLiteral("lblTituloDica"));
    QFont fonte = lblTituloDica->font();
    fonte.setPixelSize(20);
    fonte.setBold(true);
    lblTituloDica->setFont(fonte);
    layout->addWidget(lblTituloDica);

    fldDica = new QTextEdit(pnlDados);
    fldDica->setObjectName(QStringLiteral("fldDica"));
    fldDica->setReadOnly(true);
    fldDica->setAcceptRichText(false);
    fldDica->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(fldDica, 1);

    auto *botoes = new QHBoxLayout;
    btnDicaAnterior = new QPushButton(QStringLiteral("Anterior"), pnlDados);
    btnDicaAnterior->setObjectName(QStringLiteral("btnDicaAnterior"));
    btnDicaProxima = new QPushButton(QStringLiteral("Próxima"), pnlDados);
    btnDicaProxima->setObjectName(QStringLiteral("btnDicaProxima"));
    btnFechar = new QPushButton(QStringLiteral("Fechar"), pnlDados);
    btnFechar->setObjectName(QStringLiteral("btnFechar"));
    botoes->addStretch();
    botoes->addWidget(btnDicaAnterior);
    botoes->addWidget(btnDicaProxima);
    botoes->addWidget(btnFechar);
    layout->addLayout(botoes);

    connect(btnDicaAnterior, &QPushButton::clicked, this, guarded([this](bool) { CarregaDica(QStringLiteral("A")); }));
    connect(btnDicaProxima, &QPushButton::clicked, this, guarded([this](bool) { CarregaDica(QStringLiteral("P")); }));
    // Fechar goes through the template's exit action rather than closing the dialog directly.
    connect(btnFechar, &QPushButton::clicked, actSair, &QAction::trigger);
}

void TfDica::Mostrar(QWidget *pai)
{
    // QPointer turns null if the window is destroyed while it is shown, and deleting a null
    // pointer does nothing.
    QPointer<TfDica> dica = new TfDica(pai);
    dica->MostrarDicas();
    delete dica.data();
}

void TfDica::MostrarDicas()
{
    // m_seqInformativo starts at 0, so the first request asks for the note after 0.
    if (CarregaDica(QStringLiteral("P")))
        exec();
}

bool TfDica::CarregaDica(const QString &direcao)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Both buttons are disabled for the request and enabled again afterwards on every path,
    // success, empty answer or exception.
    btnDicaAnterior->setEnabled(false);
    btnDicaProxima->setEnabled(false);
    bool carregou = false;
    try {
        const auto nota = ObtemInformativo(m_seqInformativo, direcao);
        // A null answer or a sequence of 0 counts as no note: text, title and current sequence
        // stay as they were, and the result is false.
        if (nota && nota->seq_informativo != 0) {
            fldDica->clear();
            fldDica->setPlainText(nota->des_informativo);
            // Selecting everything makes setAlignment justify every paragraph; moving the cursor
            // to the start then drops the selection and scrolls to the top.
            fldDica->selectAll();
            fldDica->setAlignment(Qt::AlignJustify);
            fldDica->moveCursor(QTextCursor::Start);
            m_seqInformativo = nota->seq_informativo;
            // Example: a 30-character title shows only its first 18 characters.
            lblTituloDica->setText(nota->des_titulo.left(TamanhoTitulo));
            carregou = true;
        }
    } catch (...) {
        // The maker's service unreachable: the note on show stays.
    }
    // Any exception was swallowed above, so these always run, and the override cursor pushed at
    // the start is always popped.
    btnDicaAnterior->setEnabled(true);
    btnDicaProxima->setEnabled(true);
    QApplication::restoreOverrideCursor();
    return carregou;
}
