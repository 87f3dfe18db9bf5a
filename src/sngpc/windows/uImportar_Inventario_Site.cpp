/*
 * Builds the modal window that imports the establishment's inventory from ANVISA's site. The
 * credential block supplies the responsible, e-mail and password, and btnEnviarClick drives a
 * hidden browser page through ImportarInventarioSite. A run validates the login, stores the
 * accepted password, fetches the file and hands it to the saved-file import, whose errors are
 * listed in red. m_rodando blocks closing and a second run while the page is driven. m_concluido,
 * which Mostrar reads when the window finishes, is set only when the import left the log empty.
 */
#include "sngpc/windows/uImportar_Inventario_Site.h"

#include "frame/Funcoes.h"
#include "frame/global.h"
#include "platform/Errors.h"
#include "platform/ExceptionHandler.h"
#include "platform/db/Database.h"
#include "sngpc/EnvioAnvisa.h"
#include "sngpc/windows/CredenciaisAnvisa.h"
#include "sngpc/windows/uCad_Inventario.h"
#include "sngpc/windows/uImportar_inventario_xml.h"

#include <QCloseEvent>
#include <QFile>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

TfImportar_Inventario_Site::TfImportar_Inventario_Site(QWidget *pai)
    : Tform_modelo(pai, QStringLiteral("fImportar_Inventario_Site"))
{
    setWindowTitle(Titulo);
    setTitulo(Titulo);

    auto *form = new QFormLayout;
    m_credenciais = new CredenciaisAnvisa(pnlDados, form, false, true);
    fldResponsavelTecnico = m_credenciais->fldResponsavelTecnico;
    fldEmail = m_credenciais->fldEmail;
    fldSenha = m_credenciais->fldSenha;
    m_credenciais->emailDoCadastro();

    memoMensagem = new QTextEdit(pnlDados);
    memoMensagem->setObjectName(QStringLiteral("memoMensagem"));
    memoMensagem->setReadOnly(true);
    memoMensagem->setAcceptRichText(false);

    pnlMensagem = new QFrame(pnlDados);
    pnlMensagem->setObjectName(QStringLiteral("pnlMensagem"));
    pnlMensagem->setFrameShape(QFrame::StyledPanel);
    auto *aviso = new QVBoxLayout(pnlMensagem);
    auto *importando = new QLabel(QStringLiteral("Importando o Inventário"), pnlMensagem);
    QFont negrito = importando->font();
    negrito.setBold(true);
    importando->setFont(negrito);
    aviso->addWidget(importando, 0, Qt::AlignCenter);
    aviso->addWidget(new QLabel(QStringLiteral("Aguarde..."), pnlMensagem), 0, Qt::AlignCenter);
    pnlMensagem->setVisible(false);

    btnEnviar = new QPushButton(QStringLiteral("Iniciar Importação"), pnlDados);
    btnEnviar->setObjectName(QStringLiteral("btnEnviar"));
    btnEnviar->setEnabled(false);

    auto *layout = new QVBoxLayout(pnlDados);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("Mensagem"), pnlDados));
    layout->addWidget(memoMensagem, 1);
    layout->addWidget(pnlMensagem);
    layout->addWidget(btnEnviar, 0, Qt::AlignRight);
    resize(560, 420);

    // The button follows the password signal directly, so it is enabled exactly when that signal
    // reports a password.
    connect(m_credenciais, &CredenciaisAnvisa::senhaInformada, btnEnviar, &QPushButton::setEnabled);
    connect(btnEnviar, &QPushButton::clicked, this, guarded([this](bool) { btnEnviarClick(); }));
}

TfImportar_Inventario_Site::~TfImportar_Inventario_Site() = default;

QString TfImportar_Inventario_Site::msgMedicamentosNaoCadastrados(int quantidade)
{
    return QStringLiteral("Existe(m) ") + QString::number(quantidade)
           + QStringLiteral(" medicamento(s) cadastrado(s) no inventário na Anvisa que NÃO está(ão) cadastrado(s) "
                            "no QUIVAREL.")
           + QStringLiteral("\n\r")
           + QStringLiteral("Este(s) medicamento(s) deverá(ão) ser cadastrado(s) através do módulo Cadastro de "
                            "Medicamento,")
           + QStringLiteral("\n\r")
           + QStringLiteral("e incluído(s) no inventário através do módulo Cadastro de Inventário.");
}

bool TfImportar_Inventario_Site::Mostrar(QWidget *pai)
{
    TfCad_Inventario::FechaAberto();
    auto *janela = new TfImportar_Inventario_Site(pai);
    bool concluido = false;
    // exec blocks until the window finishes, so the handler's reference to the local flag is still
    // valid when it runs.
    connect(janela, &QDialog::finished, janela, [&concluido, janela] { concluido = janela->concluido(); });
    janela->exec();
    return concluido;
}

void TfImportar_Inventario_Site::closeEvent(QCloseEvent *evento)
{
    // The hidden page is being driven: the run ends by itself, at the latest after its waits.
    if (m_rodando) {
        evento->ignore();
        return;
    }
    Tform_modelo::closeEvent(evento);
}

void TfImportar_Inventario_Site::reject()
{
    // Rejection, such as Escape, is ignored during a run, just as closeEvent ignores closing.
    if (!m_rodando)
        Tform_modelo::reject();
}

void TfImportar_Inventario_Site::linha(const QString &texto, const QColor &cor)
{
    // An invalid colour, which is the default, falls back to the palette's text colour, so a red
    // line does not tint the lines after it.
    memoMensagem->setTextColor(cor.isValid() ? cor : palette().color(QPalette::Text));
    memoMensagem->append(texto);
}

void TfImportar_Inventario_Site::tique()
{
    // Appends " >" at the end of the last line, not on a new line, as a progress mark. It repaints
    // at once so the mark appears without waiting for the event loop.
    QTextCursor cursor = memoMensagem->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral(" >"));
    memoMensagem->setTextCursor(cursor);
    memoMensagem->repaint();
}

void TfImportar_Inventario_Site::btnEnviarClick()
{
    const EnvioAnvisa::Responsavel *rt = m_credenciais->responsavel();
    const QString senha = m_credenciais->senha();
    // A run in progress, no responsible, or an empty password each end the click without a
    // message.
    if (m_rodando || !rt || senha.isEmpty())
        return;
    if (!VerificaPastaGravavel(programFolder(), QString(), true))
        return;
    // The hidden browser lives only for this click. When it cannot be created, its own refusal
    // text is shown if it has one, and a generic message otherwise.
    const std::unique_ptr<NavegadorOculto> navegador = NavegadorOculto::cria();
    if (!navegador) {
        const QString recusa = NavegadorOculto::recusa();
        MostraErro(recusa.isEmpty() ? QStringLiteral("O navegador interno não está disponível.") : recusa);
        return;
    }
    m_rodando = true;
    // The guard clears m_rodando on every exit from the method, including early returns and
    // exceptions.
    const auto fim = qScopeGuard([this] { m_rodando = false; });
    // The site object reports through three callbacks: one adds a log line, one adds a progress
    // mark, and one clears the log.
    ImportarInventarioSite site(*navegador, {[this](const QString &texto) { linha(texto); }, [this] { tique(); },
                                             [this] { memoMensagem->clear(); }});
    const QString email = fldEmail->text().trimmed();
    // A rejected login ends the run before the password is stored.
    if (!site.validarUsuarioAnvisa(email, senha))
        return;
    // ANVISA accepted the password: it is kept, sealed.
    EnvioAnvisa::guardaSenha(*Database::current(), rt->numPessoa, senha);

    pnlMensagem->setVisible(true);
    repaint();
    lerInventarioSite(site, email, senha);
    pnlMensagem->setVisible(false);
    repaint();
}

void TfImportar_Inventario_Site::lerInventarioSite(ImportarInventarioSite &site, const QString &email,
                                                   const QString &senha)
{
    // The window is disabled during the walk. Only an Error with non-blank text is shown, and
    // "Fim" is logged whether or not the walk succeeded.
    setEnabled(false);
    try {
        extrairXmlSite(site.lerInventarioSite(email, senha, Estabelecimento.NumCpfCnpj));
    } catch (const Error &e) {
        if (!trimBlanks(e.message()).isEmpty())
            MostraErro(e.message());
    }
    linha(MsgFim);
    setEnabled(true);
}

void TfImportar_Inventario_Site::extrairXmlSite(const QString &arquivo)
{
    if (!QFile::exists(arquivo)) {
        Informa(ImportarInventarioSite::MsgSemArquivo + arquivo);
        return;
    }
    // The saved-file import, never shown; it still asks before it imports.
    QPointer<TfImportar_inventario_xml> importacao = new TfImportar_inventario_xml(this);
    importacao->importarArquivo(arquivo);
    pnlMensagem->setVisible(false);
    repaint();
    memoMensagem->clear();
    if (importacao) {
        const QString erros = importacao->getErros();
        if (!erros.isEmpty()) {
            for (const QString &l : erros.split(QStringLiteral("\n\r")))
                linha(l, Qt::red);
            // The medicine warning appears only when the import counted errors, not for every
            // non-empty error text.
            if (importacao->getQtdErros() > 0)
                Informa(msgMedicamentosNaoCadastrados(importacao->getQtdErros()));
        }
        delete importacao;
    }
    // An empty log means no error lines were listed, so the run counts as concluded. Sair is
    // deferred to the next event-loop turn, after btnEnviarClick's guard has cleared m_rodando,
    // which would otherwise block the close.
    if (memoMensagem->toPlainText().isEmpty()) {
        m_concluido = true;
        QTimer::singleShot(0, this, [this] { Sair(); });
    }
}
