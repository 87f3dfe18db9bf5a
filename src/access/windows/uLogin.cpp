/*
 * Builds the modal login dialog and turns its answer into a logged-in session. The CPF edit
 * carries the CPF mask and starts with the remembered CPF, and the password edit hides what is
 * typed. Return moves from the CPF to the password, and from the password it presses "Entrar".
 * "Entrar" passes both values to EfetuaLogin on the current database, then either accepts the
 * dialog or sends the focus back to the field to correct. ExecutaLogin runs the dialog on the
 * stack and counts it as a login only when it was accepted and Usuario then holds a person's name.
 */
#include "access/windows/uLogin.h"

#include "frame/Funcoes.h"
#include "access/Login.h"
#include "frame/global.h"
#include "platform/ExceptionHandler.h"
#include "platform/db/Database.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

// With CustomizeWindowHint and only the title hint, the title bar has no close or minimise button,
// so the dialog is left through "Fechar" or a successful login; it also stays above other windows.
TfLogin::TfLogin(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      m_mascara(translateEditMask(MascaraCpf))
{
    setObjectName(QStringLiteral("fLogin"));
    setWindowTitle(QStringLiteral("QUIVAREL"));
    setModal(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto label = [this](const QString &nome, const QString &texto) {
        auto *l = new QLabel(texto, this);
        l->setObjectName(nome);
        return l;
    };
    lblSistema = label(QStringLiteral("lblSistema"),
                       QStringLiteral("Sistema Nacional de Gerenciamento de Produtos Controlados"));
    lblNome = label(QStringLiteral("lblNome"), QStringLiteral("QUIVAREL"));
    lblVersao = label(QStringLiteral("lblVersao"), QStringLiteral("Versão ") + VersaoSistema);
    lblCpf = label(QStringLiteral("lblCpf"), QStringLiteral("C.P.F:"));
    lblSenha = label(QStringLiteral("lblSenha"), QStringLiteral("SENHA:"));
    QFont grande = lblNome->font();
    grande.setPointSize(grande.pointSize() + 8);
    grande.setBold(true);
    lblNome->setFont(grande);

    edtCpf = new QLineEdit(this);
    edtCpf->setObjectName(QStringLiteral("edtCpf"));
    aplicaMascara(edtCpf, m_mascara.inputMask);
    // Fourteen characters fit the mask's 11 digits plus its two dots and its dash.
    edtCpf->setMaxLength(14);
    edtSenha = new QLineEdit(this);
    edtSenha->setObjectName(QStringLiteral("edtSenha"));
    edtSenha->setEchoMode(QLineEdit::Password);
    edtSenha->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));

    btnEntrar = new QPushButton(QStringLiteral("Entrar"), this);
    btnEntrar->setObjectName(QStringLiteral("btnEntrar"));
    btnFechar = new QPushButton(QStringLiteral("Fechar"), this);
    btnFechar->setObjectName(QStringLiteral("btnFechar"));
    // Neither button becomes the default on focus, so Return in an edit never presses a button by
    // itself; eventFilter below decides what Return does.
    btnEntrar->setAutoDefault(false);
    btnFechar->setAutoDefault(false);

    auto *campos = new QGridLayout;
    campos->addWidget(lblCpf, 0, 0);
    campos->addWidget(edtCpf, 0, 1);
    campos->addWidget(lblSenha, 1, 0);
    campos->addWidget(edtSenha, 1, 1);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnEntrar);
    botoes->addWidget(btnFechar);
    // The picture on the left: the pharmacy's green cross.
    imgLogin = new QLabel(this);
    imgLogin->setObjectName(QStringLiteral("imgLogin"));
    // A 96×96 white square with two overlapping green bars: the vertical one spans x 34–62 and y
    // 8–88, the horizontal one the same ranges swapped, so both are centred on 48.
    QPixmap cruz(96, 96);
    cruz.fill(Qt::white);
    {
        // The painter lives in its own block so painting ends before the pixmap is handed to the
        // label.
        QPainter p(&cruz);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 150, 70));
        p.drawRoundedRect(34, 8, 28, 80, 4, 4);
        p.drawRoundedRect(8, 34, 80, 28, 4, 4);
    }
    imgLogin->setPixmap(cruz);
    auto *linha = new QHBoxLayout(this);
    linha->addWidget(imgLogin, 0, Qt::AlignVCenter);
    auto *coluna = new QVBoxLayout;
    linha->addLayout(coluna);
    coluna->addWidget(lblSistema);
    coluna->addWidget(lblNome);
    coluna->addWidget(lblVersao);
    coluna->addSpacing(12);
    coluna->addLayout(campos);
    coluna->addLayout(botoes);
    // The dialog takes the fixed size of its layout and cannot be resized.
    linha->setSizeConstraint(QLayout::SetFixedSize);

    edtCpf->installEventFilter(this);
    edtSenha->installEventFilter(this);
    connect(btnEntrar, &QPushButton::clicked, this, guarded([this](bool) { btnEntrarClick(); }));
    connect(btnFechar, &QPushButton::clicked, this, &QDialog::reject);

    // The remembered CPF is filled in before the first show, so showEvent can choose which field
    // gets the focus.
    edtCpf->setText(CpfLembrado());
}

// Takes the shown text through the mask's fieldText and trims it; this is the value compared with
// 11 in showEvent and sent to EfetuaLogin.
QString TfLogin::cpf() const { return m_mascara.fieldText(edtCpf->displayText()).trimmed(); }

void TfLogin::showEvent(QShowEvent *event)
{
    // The base show runs first, so the focus set below goes to a visible widget.
    QDialog::showEvent(event);
    // A complete remembered CPF: the user only types the password.
    if (cpf().size() == 11)
        edtSenha->setFocus();
    else
        edtCpf->setFocus();
}

bool TfLogin::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Return and Enter are consumed here (true), so the dialog never acts on them itself: in
        // the CPF they move to the password, and in the password they press "Entrar".
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == edtCpf)
                edtSenha->setFocus();
            else if (watched == edtSenha)
                btnEntrar->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfLogin::btnEntrarClick()
{
    const QString numCpf = cpf();
    const ResultadoLogin r = EfetuaLogin(*Database::current(), numCpf, edtSenha->text());
    switch (r) {
    case ResultadoLogin::Entrou:
        // Only a normal login remembers the CPF; a support login accepts without touching the
        // remembered one.
        LembraCpf(numCpf);
        accept();
        break;
    case ResultadoLogin::EntrouSuporte:
        accept();
        break;
    case ResultadoLogin::CpfNaoCadastrado:
        Informa(MensagemLogin(r), QStringLiteral("Informação"));
        edtCpf->setFocus();
        break;
    case ResultadoLogin::SenhaInvalida:
        Informa(MensagemLogin(r), QStringLiteral("Informação"));
        edtSenha->setFocus();
        // The wrong password is selected, so typing again replaces it instead of adding to it.
        edtSenha->selectAll();
        break;
    }
}

bool ExecutaLogin(QWidget *parent)
{
    TfLogin login(parent);
    // Being accepted is not enough: the login must also have filled Usuario with a name.
    return login.exec() == QDialog::Accepted && !Usuario.NomPessoa.isEmpty();
}
