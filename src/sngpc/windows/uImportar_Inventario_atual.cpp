/*
 * Builds the modal window that fetches the current ANVISA inventory through a relay script and
 * writes it locally in two steps. btnImportarClick clears the staging tables and posts the
 * credentials and site to the relay. lerInventarioJson then parses the answer, shows the header
 * and stages the medicines with progress. btnFinalizarClick writes the staged data through
 * gravarInventarioImportado. m_ocupado keeps the window open during the request and the writing.
 * For administrators, a single-shot timer after showing offers to write data left staged.
 */
#include "sngpc/windows/uImportar_Inventario_atual.h"

#include "frame/Funcoes.h"
#include "frame/global.h"
#include "frame/uWebServices.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/ExceptionHandler.h"
#include "platform/db/Database.h"
#include "sngpc/EnvioAnvisa.h"
#include "sngpc/windows/CredenciaisAnvisa.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace I = Importar_Inventario_atual;

namespace {

// This is the button caption after an unreadable or dataless answer. The button keeps it for later
// runs.
const QString TentarNovamente = QStringLiteral("Tentar Novamente");

// The password field masks with "#".
class EstiloSenha : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *retorno) const override
    {
        // Only the password character hint is changed; every other hint comes from the base style.
        if (hint == SH_LineEdit_PasswordCharacter)
            return '#';
        return QProxyStyle::styleHint(hint, option, widget, retorno);
    }
};

QLabel *texto(QWidget *pai, const char *nome)
{
    auto *l = new QLabel(pai);
    l->setObjectName(QString::fromLatin1(nome));
    // Value labels can be selected with the mouse, so the header data can be copied.
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

} // namespace

TfImportar_Inventario_atual::TfImportar_Inventario_atual(QWidget *pai)
    : Tform_modelo(pai, QStringLiteral("fImportar_Inventario_atual"))
{
    setTitulo(I::Titulo);
    setWindowTitle(I::Titulo);
    auto *v = new QVBoxLayout(pnlDados);

    auto *form = new QFormLayout;
    credenciais = new CredenciaisAnvisa(pnlDados, form, false, false);
    fldResponsavelTecnico = credenciais->fldResponsavelTecnico;
    fldSenha = credenciais->fldSenha;
    fldEmail = credenciais->fldEmail;
    auto *estilo = new EstiloSenha;
    // Qt's setStyle does not take ownership of the style, so parenting it to the window makes the
    // window free it.
    estilo->setParent(this);
    fldSenha->setStyle(estilo);
    credenciais->emailDoCadastro();
    v->addLayout(form);

    btnImportar = new QPushButton(QStringLiteral("Iniciar Importação"), pnlDados);
    btnImportar->setObjectName(QStringLiteral("btnImportar"));
    btnImportar->setEnabled(false);
    pb1 = new QProgressBar(pnlDados);
    pb1->setObjectName(QStringLiteral("pb1"));
    pb1->setTextVisible(false);
    pb1->setValue(0);
    auto *linha = new QHBoxLayout;
    linha->addWidget(pb1, 1);
    linha->addWidget(btnImportar);
    v->addLayout(linha);

    fldMensagem = new QLabel(
        QStringLiteral(
            "Este procedimento faz acesso diretamente ao site do SNGPC na Anvisa. A velocidade de importação "
            "dependerá do tempo de resposta da Anvisa e da quantidade de medicamentos cadastrados no seu "
            "inventário. "),
        pnlDados);
    fldMensagem->setObjectName(QStringLiteral("fldMensagem"));
    fldMensagem->setWordWrap(true);
    fldMensagem->hide();
    v->addWidget(fldMensagem);

    grpDadosInventario = new QGroupBox(QStringLiteral("Dados do Inventário"), pnlDados);
    grpDadosInventario->setObjectName(QStringLiteral("grpDadosInventario"));
    auto *g = new QGridLayout(grpDadosInventario);
    // Each entry pairs a member pointer with an object name and a caption. The loop creates the
    // value label into that member and puts caption and value on one grid row, so the list order
    // is the on-screen order.
    const QList<std::pair<QLabel **, std::pair<const char *, QString>>> campos{
        {&fldEmpresa, {"fldEmpresa", QStringLiteral("Empresa:")}},
        {&fldCNPJ, {"fldCNPJ", QStringLiteral("CNPJ:")}},
        {&fldResponsavel, {"fldResponsavel", QStringLiteral("Responsável Técnico:")}},
        {&fldCRF, {"fldCRF", QStringLiteral("Nº CRF:")}},
        {&fldDesde, {"fldDesde", QStringLiteral("Responsável Técnico Desde:")}},
        {&fldDataConfirmacao, {"fldDataConfirmacao", QStringLiteral("Data da Confirmação do Inventário:")}},
        {&fldDataVisualizacao, {"fldDataVisualizacao", QStringLiteral("Data da Visualização/Geração do Relatório:")}},
        {&fldDataValidacao, {"fldDataValidacao", QStringLiteral("Data de Validação do Último Arquivo:")}},
        {&fldDataFinal, {"fldDataFinal", QStringLiteral("Data Final do Último Período:")}},
        {&fldQtdMedicamento, {"fldQtdMedicamento", QStringLiteral("Quantidade de Medicamentos")}},
    };
    // After the loop, i is the row below the last field, where the finishing panel is placed.
    int i = 0;
    for (const auto &[campo, dados] : campos) {
        *campo = texto(grpDadosInventario, dados.first);
        auto *rotulo = new QLabel(dados.second, grpDadosInventario);
        rotulo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        g->addWidget(rotulo, i, 0);
        g->addWidget(*campo, i, 1);
        ++i;
    }
    g->setColumnStretch(1, 1);

    pnlFinalizacao = new QFrame(grpDadosInventario);
    pnlFinalizacao->setObjectName(QStringLiteral("pnlFinalizacao"));
    auto *f = new QGridLayout(pnlFinalizacao);
    fld1 = new QPlainTextEdit(pnlFinalizacao);
    fld1->setObjectName(QStringLiteral("fld1"));
    fld1->setReadOnly(true);
    fld1->setFocusPolicy(Qt::NoFocus);
    fld1->setStyleSheet(QStringLiteral("QPlainTextEdit { color: #0000c0; font-weight: bold; }"));
    fld1->setFixedHeight(110);
    // The arrow beside the finish button is blinked by tmr1 once data is staged.
    img1 = new QLabel(pnlFinalizacao);
    img1->setObjectName(QStringLiteral("img1"));
    img1->setPixmap(style()->standardIcon(QStyle::SP_ArrowDown).pixmap(32, 32));
    img1->hide();
    btnFinalizar = new QPushButton(QStringLiteral("Concluir a Importação"), pnlFinalizacao);
    btnFinalizar->setObjectName(QStringLiteral("btnFinalizar"));
    f->addWidget(fld1, 0, 0, 1, 2);
    f->addWidget(img1, 1, 0, Qt::AlignRight);
    f->addWidget(btnFinalizar, 1, 1);
    f->setColumnStretch(0, 1);
    pnlFinalizacao->hide();
    g->addWidget(pnlFinalizacao, i, 0, 1, 2);
    grpDadosInventario->hide();
    v->addWidget(grpDadosInventario);
    v->addStretch(1);

    // The wait panel floats over the data area while the relay is asked.
    pnlMensagem = new QFrame(pnlDados);
    pnlMensagem->setObjectName(QStringLiteral("pnlMensagem"));
    pnlMensagem->setFrameShape(QFrame::Box);
    pnlMensagem->setAutoFillBackground(true);
    auto *m = new QVBoxLayout(pnlMensagem);
    lblMensagem = new QLabel(QStringLiteral("Importando o Inventário"), pnlMensagem);
    lblMensagem->setObjectName(QStringLiteral("lblMensagem"));
    lblMensagem->setAlignment(Qt::AlignCenter);
    auto *aguarde = new QLabel(QStringLiteral("Aguarde..."), pnlMensagem);
    aguarde->setAlignment(Qt::AlignCenter);
    auto *animacao = new QProgressBar(pnlMensagem);
    animacao->setObjectName(QStringLiteral("aniBusca"));
    animacao->setTextVisible(false);
    // A 0 to 0 range makes the bar run as a busy indicator rather than show a value.
    animacao->setRange(0, 0);
    m->addWidget(lblMensagem);
    m->addWidget(aguarde);
    m->addWidget(animacao);
    pnlMensagem->hide();

    // tmr1 toggles the arrow every 500 ms. tmr3 fires once, 800 ms after the window is shown, to
    // offer reprocessing.
    tmr1 = new QTimer(this);
    tmr1->setInterval(500);
    tmr3 = new QTimer(this);
    tmr3->setSingleShot(true);
    tmr3->setInterval(800);

    resize(620, AlturaInicial);

    connect(credenciais, &CredenciaisAnvisa::senhaInformada, this,
            [this](bool presente) { btnImportar->setEnabled(presente && credenciais->responsavel()); });
    connect(btnImportar, &QPushButton::clicked, this, guarded([this](bool) { btnImportarClick(); }));
    connect(btnFinalizar, &QPushButton::clicked, this, guarded([this](bool) { btnFinalizarClick(); }));
    connect(tmr1, &QTimer::timeout, this, [this] { img1->setVisible(!img1->isVisible()); });
    connect(tmr3, &QTimer::timeout, this, [this] { guarded([this] { verificarReprocessamento(); })(); });
}

TfImportar_Inventario_atual::~TfImportar_Inventario_atual() = default;

void TfImportar_Inventario_atual::Mostrar(QWidget *pai)
{
    // The window frees itself on closing.
    (new TfImportar_Inventario_atual(pai))->exec();
}

void TfImportar_Inventario_atual::FormShow()
{
    Tform_modelo::FormShow();
    // The height is reset and the window recentred each time it is shown; tmr3 then fires once for
    // the reprocessing offer.
    ajustaAltura(AlturaInicial);
    tmr3->start();
}

void TfImportar_Inventario_atual::closeEvent(QCloseEvent *event)
{
    // The request and the writing run inside this window's handlers: it stays until they end.
    if (m_ocupado) {
        event->ignore();
        return;
    }
    Tform_modelo::closeEvent(event);
}

void TfImportar_Inventario_atual::ajustaAltura(int altura)
{
    // Only the height changes. The window keeps its x and moves vertically to centre on the main
    // window. For example, a main window with top 100 and height 800, and a frame height of 400,
    // gives y = 100 + (800 - 400) / 2 = 300.
    resize(width(), altura);
    if (QWidget *principal = janelaPrincipal().janela) {
        const QRect r = principal->geometry();
        move(x(), r.top() + (r.height() - frameGeometry().height()) / 2);
    }
}

void TfImportar_Inventario_atual::habilitaEntradas(bool sim)
{
    // The button needs three things: inputs enabled, a non-empty password and a selected
    // responsible.
    btnImportar->setEnabled(sim && !credenciais->senha().isEmpty() && credenciais->responsavel());
    fldResponsavelTecnico->setEnabled(sim);
    fldSenha->setEnabled(sim);
}

void TfImportar_Inventario_atual::mostrarMensagem(const QString &texto)
{
    // Called with no text, it hides the panel; the scope guard in btnImportarClick relies on this.
    if (texto.isEmpty()) {
        pnlMensagem->hide();
        return;
    }
    lblMensagem->setText(texto);
    pnlMensagem->adjustSize();
    // The panel is at least 360 pixels wide and centred over the data area. raise puts it above
    // the widgets laid out there, and repaint shows it before the request starts.
    pnlMensagem->resize(qMax(pnlMensagem->width(), 360), pnlMensagem->height());
    pnlMensagem->move((pnlDados->width() - pnlMensagem->width()) / 2, (pnlDados->height() - pnlMensagem->height()) / 2);
    pnlMensagem->show();
    pnlMensagem->raise();
    repaint();
}

void TfImportar_Inventario_atual::progresso(int posicao, int total)
{
    // The maximum never drops below 1, so a zero total gives an empty bar instead of a busy
    // indicator.
    pb1->setMaximum(qMax(total, 1));
    pb1->setValue(posicao);
    pb1->repaint();
}

void TfImportar_Inventario_atual::mostraCabecalho(const I::Cabecalho &c)
{
    fldEmpresa->setText(c.empresa);
    fldCNPJ->setText(c.cnpj);
    fldResponsavel->setText(c.responsavel);
    fldCRF->setText(c.crf);
    fldDesde->setText(c.desde);
    fldDataConfirmacao->setText(c.dataConfirmacao);
    fldDataVisualizacao->setText(c.dataVisualizacao);
    fldDataValidacao->setText(c.dataValidacao);
    fldDataFinal->setText(c.dataFinal);
}

void TfImportar_Inventario_atual::btnImportarClick()
{
    // Each run first resets the previous run's display: it hides the data group and the finishing
    // panel, stops the blinking and returns to the initial height.
    grpDadosInventario->hide();
    pnlFinalizacao->hide();
    tmr1->stop();
    ajustaAltura(AlturaInicial);
    pb1->setValue(0);
    if (!VerificaPastaGravavel(Sistema.PastaSistema, QString(), true))
        return;
    const EnvioAnvisa::Responsavel *rt = credenciais->responsavel();
    fldSenha->setText(fldSenha->text().trimmed());
    m_senha = credenciais->senha();
    if (!rt || m_senha.isEmpty())
        return;
    if (!Confirma(I::PerguntaIniciar))
        return;
    fldMensagem->show();
    // An empty header clears every header field before the request.
    mostraCabecalho({});
    fldQtdMedicamento->clear();
    // Homologation is offered only to administrators; the answer picks the site passed to the
    // relay.
    const bool homologacao = Sistema.ModoAdministrador && Confirma(I::PerguntaHomologacao);

    Database &db = *Database::current();
    // Staging tables are cleared before the request, so nothing staged earlier survives a new run,
    // even a failed one.
    I::limparTabelasImportacao(db);
    const QList<net::FormField> campos = I::campos(fldEmail->text(), m_senha, I::siteAnvisa(homologacao));
    habilitaEntradas(false);
    QByteArray resposta;
    {
        // The guard clears m_ocupado and hides the wait panel when the block ends, even if the
        // request throws.
        m_ocupado = true;
        const auto fim = qScopeGuard([this] {
            m_ocupado = false;
            mostrarMensagem();
        });
        mostrarMensagem(I::MsgAguarde);
        resposta = I::httpPostJson(EnderecoRelay(I::Script), campos);
    }
    // Administrators also get the raw answer saved in the system folder; the file is overwritten
    // on each run.
    if (Sistema.ModoAdministrador) {
        QFile copia(Sistema.PastaSistema + I::ArquivoResposta);
        if (copia.open(QIODevice::WriteOnly))
            copia.write(resposta);
    }
    lerInventarioJson(resposta);
    fldMensagem->hide();
}

bool TfImportar_Inventario_atual::lerInventarioJson(const QByteArray &texto)
{
    // The checks run in this order: an unreadable answer, a message (shown without stopping), an
    // error, no data, no medicines, then staging. Every failure except the no-medicines case
    // re-enables the inputs.
    const I::Resposta r = I::lerInventarioJson(texto);
    if (!r.valida) {
        Informa(I::MsgComunicacao, QStringLiteral("Informação"));
        btnImportar->setText(TentarNovamente);
        habilitaEntradas(true);
        return false;
    }
    if (!r.mensagem.isEmpty())
        Informa(r.mensagem, QStringLiteral("Informação"));
    if (!r.erro.isEmpty()) {
        MostraErro(r.erro);
        habilitaEntradas(true);
        return false;
    }

    // No inventory in the answer: the relay could not read it (it says why in `mensagem`, or not at all).
    if (!r.temDados) {
        Informa(I::MsgComunicacao, QStringLiteral("Informação"));
        btnImportar->setText(TentarNovamente);
        habilitaEntradas(true);
        return false;
    }
    Database &db = *Database::current();
    const EnvioAnvisa::Responsavel *rt = credenciais->responsavel();
    // ANVISA took the login and its inventory came: the password is kept, sealed, for the next time.
    const auto guardaSenha = [&] { EnvioAnvisa::guardaSenha(db, rt->numPessoa, m_senha); };

    I::Cabecalho c = r.cabecalho;
    // The header from the answer is completed with the selected responsible's data read from the
    // database.
    I::completaCabecalho(c, I::responsavel(db, rt->numPessoa));
    mostraCabecalho(c);
    ajustaAltura(AlturaDados);
    grpDadosInventario->show();
    fldQtdMedicamento->setText(QStringLiteral("???"));
    // A list written twice is refused as any member written twice is (the staging says so), not
    // taken for the empty one.
    if (r.medicamentos.isEmpty() && r.repetido.isEmpty()) {
        // The login worked, so the password is kept even though there is nothing to stage.
        guardaSenha();
        Informa(I::MsgSemMedicamento, QStringLiteral("Informação"));
        return false;
    }

    int lotes = 0;
    try {
        // encena stages the answer with the current time and reports progress as it goes. It
        // returns the lot count shown below.
        lotes = I::encena(db, r, Clock::now(),
                          [this](const QString &, int posicao, int total) { progresso(posicao, total); });
    } catch (const Error &e) {
        MostraErro(e.message());
        habilitaEntradas(true);
        return false;
    }
    // The password is stored only after staging succeeds; a staging error leaves it unstored.
    guardaSenha();
    fldQtdMedicamento->setText(QString::number(lotes));
    fld1->setPlainText(QStringLiteral("\nInventário atual recuperado com \nSUCESSO!\n\nClique no botão abaixo para "
                                      "gravar \no inventário no Quivarel."));
    btnFinalizar->setEnabled(true);
    pnlFinalizacao->show();
    pb1->setValue(0);
    tmr1->start();
    return true;
}

bool TfImportar_Inventario_atual::gravarInventarioImportado()
{
    Database &db = *Database::current();
    QStringList duplicados;
    try {
        m_ocupado = true;
        const auto fim = qScopeGuard([this] { m_ocupado = false; });
        // Units are asked before writing starts. An Error there or during the writing shows its
        // message and returns false, and the guard clears m_ocupado in both cases.
        const QHash<QString, int> unidades = I::perguntaUnidades(db);
        duplicados = I::gravarInventarioImportado(
            db, unidades, Clock::now(), RetornaIP(),
            [this](const QString &, int posicao, int total) { progresso(posicao, total); });
    } catch (const Error &e) {
        MostraErro(e.message());
        return false;
    }
    // Each duplicate reported by the writing gets its own error box, but the write still counts as
    // done.
    for (const QString &d : duplicados)
        MostraErro(d);
    return true;
}

void TfImportar_Inventario_atual::btnFinalizarClick()
{
    // The button is disabled first, so a second click cannot start another write while this one
    // runs.
    btnFinalizar->setEnabled(false);
    tmr1->stop();
    img1->hide();
    fld1->setPlainText(QStringLiteral("\n\n\nProcessando. Aguarde..."));
    if (!gravarInventarioImportado()) {
        // The import stays staged: it may be written again.
        btnFinalizar->setEnabled(true);
        return;
    }
    pb1->setValue(0);
    Dialogs::instance().message(Dialogs::Icon::Information, QStringLiteral("QUIVAREL"), I::MsgFim);
    Sair();
}

void TfImportar_Inventario_atual::verificarReprocessamento()
{
    // Only administrators are asked, and only when podeReprocessar allows it. tmr3 calls this once
    // after the window is shown.
    if (!Sistema.ModoAdministrador || !I::podeReprocessar(*Database::current()))
        return;
    if (!Confirma(I::PerguntaReprocessar) || !gravarInventarioImportado())
        return;
    Dialogs::instance().message(Dialogs::Icon::Information, QStringLiteral("QUIVAREL"), I::MsgFim);
    // Sair is deferred to the next event-loop turn, after the timer handler has returned.
    QTimer::singleShot(0, this, [this] { Sair(); });
}
