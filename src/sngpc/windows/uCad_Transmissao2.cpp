/*
 * Keeps the register of SNGPC transmission periods: the history tab lists the periods filtered by
 * age, and the edit tab proposes a period, checks it, builds its XML and saves it before offering
 * to send it. Period rules, XML building and refusal messages come from Transmissao2; the sending
 * itself goes through the envioXml hook, so with the hook empty saving still works. Several flags
 * link the steps. Inicializando and m_novoPedido let a "Nova" requested before the startup timer
 * fires run later. Refazendo marks a regeneration, and Marcador is set while a sending is under
 * way.
 */
#include "sngpc/windows/uCad_Transmissao2.h"

#include "frame/CadastroModelo.h"
#include "frame/Configuracao.h"
#include "frame/Criptografia.h"
#include "frame/Funcoes.h"
#include "frame/global.h"
#include "frame/windows/EditoresCadastro.h"
#include "frame/windows/uRel_100.h"
#include "platform/Clock.h"
#include "platform/ExceptionHandler.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "platform/widgets/DatasetModel.h"
#include "platform/widgets/FieldBinder.h"
#include "sngpc/Transmissao2.h"
#include "sngpc/windows/uXML_View.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

namespace {

// These field names are shared by the binder, the save and view logic, the display rule for the
// history grid, and its result column.
const QString CampoXml = QStringLiteral("XML_TRANSMITIDO");
const QString CampoResultado = QStringLiteral("DES_RESULTADO_TRANSMISSAO");

// "S" as a green tick, anything else as a red cross (the validated and accepted columns).
class DelegadoSituacao : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Paints the normal item background with its text removed, then a 10×10 mark centred in the
    // cell. For a cell centred at (50,20) the square runs from (45,15) to (55,25), and the tick
    // goes (45,20) → (49,25) → (55,15). "S" gives the tick; any other value, empty or null
    // included, gives the cross.
    void paint(QPainter *p, const QStyleOptionViewItem &opcao, const QModelIndex &indice) const override
    {
        QStyleOptionViewItem o = opcao;
        initStyleOption(&o, indice);
        // Clearing the text lets the style draw the selection and background without the raw
        // "S"/"N" showing under the mark.
        o.text.clear();
        (o.widget ? o.widget->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &o, p, o.widget);
        const bool sim = indice.data().toString() == u"S";
        // Saving and restoring the painter keeps the pen and antialiasing from reaching the next
        // cells painted with it.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(QPen(sim ? QColor(0, 150, 0) : QColor(200, 0, 0), 2.5));
        const QRectF r = QRectF(0, 0, 10, 10).translated(opcao.rect.center() - QPointF(5, 5));
        if (sim) {
            p->drawPolyline(QPolygonF{r.topLeft() + QPointF(0, 5), r.bottomLeft() + QPointF(4, 0), r.topRight()});
        } else {
            p->drawLine(r.topLeft(), r.bottomRight());
            p->drawLine(r.topRight(), r.bottomLeft());
        }
        p->restore();
    }
};

// Draws like the default delegate but in bold; it is set on the result column.
class DelegadoNegrito : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *o, const QModelIndex &indice) const override
    {
        QStyledItemDelegate::initStyleOption(o, indice);
        o->font.setBold(true);
    }
};

// A null value gives an invalid QDate, and so does text whose first ten characters are not
// yyyy-MM-dd. A value that converts to a valid QDateTime gives its date part.
QDate dataDe(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.canConvert<QDateTime>() && v.toDateTime().isValid())
        return v.toDateTime().date();
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

} // namespace

// One routine per process is shared by every window of this kind. Callers assign the sending
// routine through this reference; while it stays empty, abrirEnvioXml only informs the user.
TfCad_Transmissao2::EnvioXml &TfCad_Transmissao2::envioXml()
{
    static EnvioXml envio;
    return envio;
}

TfCad_Transmissao2::TfCad_Transmissao2(QWidget *pai) : TfCad_Modelo(pai, QStringLiteral("fCad_Transmissao2"))
{
    OrdemPesquisa = Transmissao2::OrdemLista;
    FiltroPesquisa = Transmissao2::FiltroSemInventario;
    actNovo->setText(QStringLiteral("Nova"));
    // Only a period never sent can be deleted at all: one question is enough.
    PerguntaTemCerteza = false;

    // Edit tab.
    auto *lblPeriodo = new QLabel(QStringLiteral("Período"), abaEdicao);
    lblPeriodo->setObjectName(QStringLiteral("lblPeriodo"));
    lblPeriodo->setStyleSheet(QStringLiteral("font-weight: bold;"));
    fldDAT_INICIO_PERIODO = campoTexto(QStringLiteral("fldDAT_INICIO_PERIODO"), QStringLiteral("DAT_INICIO_PERIODO"));
    // The start date is never typed. actNovoExecute proposes it, and actAlterarExecute keeps it
    // disabled.
    fldDAT_INICIO_PERIODO->setEnabled(false);
    fldDAT_FIM_PERIODO = campoTexto(QStringLiteral("fldDAT_FIM_PERIODO"), QStringLiteral("DAT_FIM_PERIODO"));
    fldDAT_TRANSMISSAO = campoTexto(QStringLiteral("fldDAT_TRANSMISSAO"), QStringLiteral("DAT_TRANSMISSAO"));
    for (QLineEdit *e : {fldDAT_INICIO_PERIODO, fldDAT_FIM_PERIODO, fldDAT_TRANSMISSAO})
        e->setMaximumWidth(110);

    fldXML_TRANSMITIDO = new QPlainTextEdit(abaEdicao);
    fldXML_TRANSMITIDO->setObjectName(QStringLiteral("fldXML_TRANSMITIDO"));
    fldXML_TRANSMITIDO->setReadOnly(true);
    fldXML_TRANSMITIDO->setLineWrapMode(QPlainTextEdit::NoWrap);
    new RealceXml(fldXML_TRANSMITIDO->document());
    binder()->bind(fldXML_TRANSMITIDO, CampoXml);
    // The edit tab is disabled while a period is only shown; the file must stay readable then:
    // its values in the text colour, not the pale one of disabled controls.
    QPalette legivel = fldXML_TRANSMITIDO->palette();
    for (QPalette::ColorRole papel : {QPalette::Text, QPalette::Base})
        legivel.setColor(QPalette::Disabled, papel, legivel.color(QPalette::Active, papel));
    fldXML_TRANSMITIDO->setPalette(legivel);

    grpResultado = new QGroupBox(QStringLiteral("Resultado Transmissão"), abaEdicao);
    grpResultado->setObjectName(QStringLiteral("grpResultado"));
    auto *gr = new QGridLayout(grpResultado);
    fldSIT_VALIDADO = new QCheckBox(QStringLiteral("Foi Validado ?"), grpResultado);
    fldSIT_VALIDADO->setObjectName(QStringLiteral("fldSIT_VALIDADO"));
    fldSIT_ACEITO = new QCheckBox(QStringLiteral("Foi Aceito ?"), grpResultado);
    fldSIT_ACEITO->setObjectName(QStringLiteral("fldSIT_ACEITO"));
    fldDAT_RECEBIMENTO = new QLineEdit(grpResultado);
    fldDAT_RECEBIMENTO->setObjectName(QStringLiteral("fldDAT_RECEBIMENTO"));
    fldDAT_VALIDACAO = new QLineEdit(grpResultado);
    fldDAT_VALIDACAO->setObjectName(QStringLiteral("fldDAT_VALIDACAO"));
    fldDES_RESULTADO = new QLineEdit(grpResultado);
    fldDES_RESULTADO->setObjectName(QStringLiteral("fldDES_RESULTADO"));
    fldDES_RESULTADO->setMaxLength(255);
    binder()->bind(fldSIT_VALIDADO, QStringLiteral("SIT_VALIDADO"));
    binder()->bind(fldSIT_ACEITO, QStringLiteral("SIT_ACEITO"));
    binder()->bind(fldDAT_RECEBIMENTO, QStringLiteral("DAT_RECEBIMENTO"));
    binder()->bind(fldDAT_VALIDACAO, QStringLiteral("DAT_VALIDACAO"));
    binder()->bind(fldDES_RESULTADO, CampoResultado);
    // ANVISA's answer is recorded by the sending and the validation query; only the result pasted
    // after a sending through ANVISA's site is typed here.
    for (QWidget *w : std::initializer_list<QWidget *>{fldSIT_VALIDADO, fldSIT_ACEITO, fldDAT_RECEBIMENTO, fldDAT_VALIDACAO})
        w->setEnabled(false);
    gr->addWidget(fldSIT_VALIDADO, 0, 0);
    gr->addWidget(fldSIT_ACEITO, 0, 1);
    gr->addWidget(new QLabel(QStringLiteral("Recebido em:"), grpResultado), 0, 2);
    gr->addWidget(fldDAT_RECEBIMENTO, 0, 3);
    gr->addWidget(new QLabel(QStringLiteral("Validado em:"), grpResultado), 0, 4);
    gr->addWidget(fldDAT_VALIDACAO, 0, 5);
    gr->addWidget(RotuloCampo(grpResultado, QStringLiteral("Resultado da Transmissão"), fldDES_RESULTADO), 1, 0, 1, 2);
    gr->addWidget(fldDES_RESULTADO, 1, 2, 1, 4);

    pnlGerandoXml = new QLabel(QStringLiteral("Gerando XML..."), abaEdicao);
    pnlGerandoXml->setObjectName(QStringLiteral("pnlGerandoXml"));
    pnlGerandoXml->setAlignment(Qt::AlignCenter);
    pnlGerandoXml->setStyleSheet(
        QStringLiteral("background: #ffffe1; border: 1px solid gray; font-size: 12pt; font-weight: bold; padding: 12px;"));
    pnlGerandoXml->hide();

    linha(lblPeriodo);
    linha({QStringLiteral("Data de Início"), fldDAT_INICIO_PERIODO, true},
          {QStringLiteral("Data Fim"), fldDAT_FIM_PERIODO, true});
    linha({QStringLiteral("Data da Transmissão"), fldDAT_TRANSMISSAO, true});
    // The file takes the rest of the tab; the notice of its building shows over it.
    const int xml = linha(fldXML_TRANSMITIDO);
    gradeEdicao()->addWidget(pnlGerandoXml, xml, 0, 1, 4, Qt::AlignCenter);
    gradeEdicao()->setRowStretch(xml, 1);
    linha(grpResultado);

    // History tab.
    pgControl->setTabText(pgControl->indexOf(abaPesquisa), QStringLiteral("Histórico das Transmissões"));
    udDAT_INICIO_PERIODO = new QComboBox(pnlPesquisa);
    udDAT_INICIO_PERIODO->setObjectName(QStringLiteral("udDAT_INICIO_PERIODO"));
    udDAT_INICIO_PERIODO->addItems({QStringLiteral("Todos"), QStringLiteral("10 dias"), QStringLiteral("20 dias"),
                                    QStringLiteral("30 dias"), QStringLiteral("60 dias"), QStringLiteral("90 dias"),
                                    QStringLiteral("120 dias"), QStringLiteral("150 dias"), QStringLiteral("180 dias"),
                                    QStringLiteral("365 dias")});
    udDAT_INICIO_PERIODO->setCurrentText(QStringLiteral("30 dias"));
    criterio(QStringLiteral("Últimos "), udDAT_INICIO_PERIODO, 0);
    // activated fires even when the user picks the item already shown, so choosing it again reruns
    // the search.
    connect(udDAT_INICIO_PERIODO, &QComboBox::activated, this, guarded([this](int) { udDAT_INICIO_PERIODOCloseUp(); }));

    ColunasPesquisa = {{QStringLiteral("DAT_INICIO_PERIODO"), QStringLiteral("Data Início"), 80},
                       {QStringLiteral("DAT_FIM_PERIODO"), QStringLiteral("Data Fim"), 80},
                       {QStringLiteral("DAT_TRANSMISSAO"), QStringLiteral("Transmitido Em"), 120},
                       {QStringLiteral("DAT_RECEBIMENTO"), QStringLiteral("Recebido Em"), 120},
                       {QStringLiteral("SIT_VALIDADO"), QStringLiteral("Validado ?"), 70},
                       {QStringLiteral("SIT_ACEITO"), QStringLiteral("Aceito ?"), 70},
                       {QStringLiteral("DAT_VALIDACAO"), QStringLiteral("Data Validação"), 120},
                       {CampoResultado, QStringLiteral("Resultado"), 420}};
    // These indexes are positions in ColunasPesquisa (4 SIT_VALIDADO, 5 SIT_ACEITO, 7 the result).
    // Reordering that list means changing them too.
    gridePesquisa->setItemDelegateForColumn(4, new DelegadoSituacao(gridePesquisa));
    gridePesquisa->setItemDelegateForColumn(5, new DelegadoSituacao(gridePesquisa));
    gridePesquisa->setItemDelegateForColumn(7, new DelegadoNegrito(gridePesquisa));
    // "Transmitido Em" of a period that never reached ANVISA (no result recorded) stays blank: until
    // the file is sent, the row's DAT_TRANSMISSAO is only the day it was created.
    modeloPesquisa->celula = [this](int linha, const QString &campo, int role) -> QVariant {
        if (role == Qt::DisplayRole && campo == u"DAT_TRANSMISSAO"
            && qryPesquisa->value(linha, CampoResultado).toString().trimmed().isEmpty())
            return QString();
        // Other cells and roles get an invalid QVariant. The blank date above gets an empty
        // QString instead.
        return {};
    };

    auto *lblMensagem = new QLabel(QStringLiteral("Mensagem Anvisa"), abaPesquisa);
    lblMensagem->setObjectName(QStringLiteral("lblMensagemAnvisa"));
    lblMensagem->setStyleSheet(QStringLiteral("font-weight: bold;"));
    memDES_ERROS = new QPlainTextEdit(abaPesquisa);
    memDES_ERROS->setObjectName(QStringLiteral("memDES_ERROS"));
    memDES_ERROS->setReadOnly(true);
    memDES_ERROS->setMaximumHeight(90);
    abaPesquisa->layout()->addWidget(lblMensagem);
    abaPesquisa->layout()->addWidget(memDES_ERROS);
    // recordChanged follows the cursor through the history. rowsChanged also covers the query
    // opening or closing, which is why the XML button is refreshed there as well.
    connect(qryPesquisa, &Dataset::recordChanged, this, [this] { mostraMensagemAnvisa(); });
    connect(qryPesquisa, &Dataset::rowsChanged, this, [this] {
        mostraMensagemAnvisa();
        atualizaBotaoXml();
    });

    auto *verXml = new QAction(QStringLiteral("XML"), this);
    verXml->setObjectName(QStringLiteral("actVerXml"));
    verXml->setToolTip(QStringLiteral("Ver o XML gerado"));
    btnVerXml = new QToolButton(pnlBotoes);
    btnVerXml->setObjectName(QStringLiteral("btnVerXml"));
    btnVerXml->setDefaultAction(verXml);
    btnVerXml->setAutoRaise(true);
    btnVerXml->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnVerXml->hide();
    // The button goes in at position 6 of the button panel and stays hidden until atualizaBotaoXml
    // finds the history tab with an open query.
    static_cast<QHBoxLayout *>(pnlBotoes->layout())->insertWidget(6, btnVerXml);
    connect(verXml, &QAction::triggered, this, guarded([this](bool) { btnVerXmlClick(); }));

    connect(qryEdicao, &Dataset::stateChanged, this, guarded([this] { dtsEdicaoStateChange(); }));

    timerInit = new QTimer(this);
    timerInit->setObjectName(QStringLiteral("timerInit"));
    timerInit->setSingleShot(true);
    // Single-shot, 2000 ms. Until it fires, Inicializando stays true and a "Nova" is only recorded
    // in m_novoPedido.
    timerInit->setInterval(2000);
    connect(timerInit, &QTimer::timeout, this, guarded([this](auto &&...) { timerInitTimer(); }));
}

void TfCad_Transmissao2::Abre(QWidget *pai)
{
    auto *janela = new TfCad_Transmissao2(pai);
    janela->Abrir(Transmissao2::Titulo, QStringLiteral("TRANSMISSAO"), QStringLiteral("SEQ_TRANSMISSAO"),
                  QStringLiteral("TRANSMISSAO"), true);
}

void TfCad_Transmissao2::FormShow()
{
    // Starting the timer before the base FormShow makes the startup delay count from the moment
    // the window is shown.
    timerInit->start();
    TfCad_Modelo::FormShow();
    // The window covers the main window's working area beside the side bar, its title bar included,
    // and leaves the status bar in sight.
    const JanelaPrincipalInfo &principal = janelaPrincipal();
    if (principal.areaMdi) {
        const QRect area(principal.areaMdi->mapToGlobal(QPoint(0, 0)), principal.areaMdi->size());
        // The window manager's frame may not be known yet: a title bar of 30 pixels is assumed then.
        const int titulo = std::max(30, frameGeometry().height() - height());
        const int borda = std::max(0, frameGeometry().width() - width());
        // Clearing the minimum size lets setGeometry shrink the window. The floors of 400×300
        // still apply.
        setMinimumSize(0, 0);
        setGeometry(area.left() + borda / 2, area.top() + titulo, std::max(400, area.width() - borda),
                    std::max(300, area.height() - titulo - borda));
    }
}

void TfCad_Transmissao2::timerInitTimer()
{
    Inicializando = false;
    // exchange reads and clears the request in one step, so a deferred "Nova" runs exactly once.
    if (std::exchange(m_novoPedido, false))
        actNovoExecute();
}

// DAT_TRANSMISSAO starts as the day of creation. It stays that until a sending records a result,
// which is why the history hides it before then.
void TfCad_Transmissao2::qryEdicaoNewRecord(Dataset &ds)
{
    TfCad_Modelo::qryEdicaoNewRecord(ds);
    ds.setFieldValue(QStringLiteral("NUM_IP_CLIENTE"), RetornaIP());
    ds.setFieldValue(QStringLiteral("DAT_TRANSMISSAO"), Clock::today());
}

void TfCad_Transmissao2::dtsEdicaoStateChange()
{
    // The result group is hidden while inserting; it shows in browse and edit.
    grpResultado->setVisible(qryEdicao->state() != Dataset::State::Insert);
}

void TfCad_Transmissao2::actNovoExecute()
{
    // The window is still starting: "Nova" is not lost, it runs as soon as the window is ready.
    if (Inicializando) {
        m_novoPedido = true;
        return;
    }
    // Insert layout: the end date is editable and the transmission date is not. actAlterarExecute
    // reverses these, and actCancelarExecute re-enables the transmission date and the result.
    fldDAT_FIM_PERIODO->setEnabled(true);
    fldDAT_TRANSMISSAO->setEnabled(false);
    fldDES_RESULTADO->setEnabled(true);
    btnVerXml->hide();

    // With no valid inventory date, a null QDate goes to the Transmissao2 checks.
    const QDate inventario = Estabelecimento.DatInventario.isValid() ? Estabelecimento.DatInventario.date() : QDate();
    const QDate hoje = Clock::today();
    const Transmissao2::RecusaNovo recusa =
        Transmissao2::avaliaNovo(qryGeral->database(), inventario, hoje, Sistema.PastaSistema);
    // Any non-empty message is a refusal. The base "Nova" is never called then, so no record is
    // inserted.
    if (!recusa.mensagem.isEmpty()) {
        Informa(recusa.mensagem, CadastroModelo::CaptionInformacao);
        return;
    }

    TfCad_Modelo::actNovoExecute();
    // The base may decline to enter insert mode; the period is proposed only when a record is
    // actually being edited.
    if (!qryEdicao->isEditing())
        return;
    const Transmissao2::Periodo p =
        Transmissao2::propoePeriodo(inventario, Transmissao2::ultimoFimConsiderado(qryGeral->database()), hoje);
    qryEdicao->setFieldValue(QStringLiteral("DAT_INICIO_PERIODO"), p.inicio);
    qryEdicao->setFieldValue(QStringLiteral("DAT_FIM_PERIODO"), p.fim);
    fldDAT_FIM_PERIODO->setFocus();
}

bool TfCad_Transmissao2::actGravarExecute()
{
    if (!qryEdicao->isEditing())
        return false;
    // A period ANVISA accepted keeps the file it received.
    if (qryEdicao->state() == Dataset::State::Edit
        && qryEdicao->oldValue(QStringLiteral("SIT_ACEITO")).toString() == u"S") {
        Informa(Transmissao2::MsgJaAceitaNaoAlterar, CadastroModelo::CaptionInformacao);
        return false;
    }
    // Moving focus first finishes the editor being typed in, so the commit that follows copies its
    // final text into the dataset.
    focusNextChild();
    binder()->commit();
    // The inconsistency file is removed before every generation.
    QFile::remove(Sistema.PastaSistema + Transmissao2::ArquivoInconsistencias);

    // Refazendo is true when the record already had an XML. The period check is then skipped, and
    // the XML is cleared before it is rebuilt. The guard resets the flag on every return,
    // including refusals and a failing base save.
    const auto limpa = qScopeGuard([this] { Refazendo = false; });
    if (!qryEdicao->fieldByName(CampoXml).toString().isEmpty()) {
        Refazendo = true;
        qryEdicao->setFieldValue(CampoXml, QVariant());
    }

    const QDate inicio = dataDe(qryEdicao->fieldByName(QStringLiteral("DAT_INICIO_PERIODO")));
    const QDate fim = dataDe(qryEdicao->fieldByName(QStringLiteral("DAT_FIM_PERIODO")));
    const QDate inventario = Estabelecimento.DatInventario.isValid() ? Estabelecimento.DatInventario.date() : QDate();
    // Only a period being built for the first time is checked against the previous period's end,
    // its own transmission date and today.
    if (!Refazendo) {
        const qint64 seq = qryEdicao->fieldByName(CampoChave).toLongLong();
        const Transmissao2::RecusaPeriodo recusa = Transmissao2::verificaPeriodo(
            inicio, fim, dataDe(qryEdicao->fieldByName(QStringLiteral("DAT_TRANSMISSAO"))),
            Transmissao2::fimAnterior(qryGeral->database(), seq, inventario), Clock::today());
        if (!recusa.mensagem.isEmpty()) {
            Informa(recusa.mensagem, CadastroModelo::CaptionInformacao);
            // The refusal says which field to focus: the end date, the transmission date, or none.
            if (recusa.foco == Transmissao2::Foco::Fim)
                fldDAT_FIM_PERIODO->setFocus();
            else if (recusa.foco == Transmissao2::Foco::Transmissao)
                fldDAT_TRANSMISSAO->setFocus();
            return false;
        }
    }

    // The notice is shown, then events other than user input are processed so it paints before
    // geraXml blocks. The guard hides it even if generation throws.
    Transmissao2::Geracao geracao;
    {
        pnlGerandoXml->show();
        pnlGerandoXml->raise();
        const auto esconde = qScopeGuard([this] { pnlGerandoXml->hide(); });
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        geracao = Transmissao2::geraXml(qryGeral->database(), inicio, fim, Estabelecimento.NumCpfCnpj,
                                        Sistema.PastaSistema, Sistema.ModoAdministrador);
    }
    // The XML is stored even when inconsistencies were found. The record is still saved, but the
    // method returns before any sending.
    qryEdicao->setFieldValue(CampoXml, geracao.xml);
    if (!geracao.inconsistencias.isEmpty()) {
        Informa(Transmissao2::mensagemInconsistencias(int(geracao.inconsistencias.size())),
                CadastroModelo::CaptionInformacao);
        TfRel_100::Mostrar(this, Transmissao2::TituloInconsistencias, geracao.inconsistencias);
    }

    const QString resultado = qryEdicao->fieldByName(CampoResultado).toString();
    if (!resultado.isEmpty()) {
        // The hash is taken from the pasted result. An empty hash leaves DES_HASH as it was.
        const QString hash = ExtraiHash(resultado);
        if (!hash.isEmpty())
            qryEdicao->setFieldValue(QStringLiteral("DES_HASH"), hash);
    }

    if (!TfCad_Modelo::actGravarExecute())
        return false;

    Refazendo = false;
    // The question depends on whether a result existed before saving. For a period never sent,
    // resultado is empty, so PerguntaTransmitir is asked.
    const QString pergunta = resultado.isEmpty() ? Transmissao2::PerguntaTransmitir : Transmissao2::PerguntaRetransmitir;
    if (!geracao.inconsistencias.isEmpty())
        return true;
    // Offline or declined: the save already happened, so the method still returns true.
    if (!EstaOnline()) {
        Informa(Transmissao2::MsgSemInternet, CadastroModelo::CaptionInformacao);
        return true;
    }
    if (!Confirma(pergunta))
        return true;
    // When TRANSMISSAO holds more than one row, the recommendation with the SNGPC site is shown
    // before sending.
    if (qryGeral->database().scalar(QStringLiteral("SELECT COUNT(*) AS QTD FROM TRANSMISSAO")).toInt() > 1)
        Informa(Transmissao2::recomendacao(Configuracao::siteSngpc()), CadastroModelo::CaptionInformacao);

    const QVariant chave = qryEdicao->fieldByName(CampoChave);
    // actAlterarExecute compares Marcador to skip its change warning. The mark stays set only
    // through EditarRegistro and the sending, and the guard clears it on any exit.
    Marcador = Transmissao2::MarcadorTransmitir;
    const auto fimEnvio = qScopeGuard([this] { Marcador.clear(); });
    EditarRegistro(chave);
    abrirEnvioXml();
    // Cancelling and reopening on the same key reloads what the sending recorded. The history is
    // refreshed only if it is open.
    qryEdicao->cancel();
    qryEdicao->close();
    qryEdicao->setParam(CampoChave, chave);
    qryEdicao->open();
    if (qryPesquisa->isOpen())
        AtualizaPesquisa();
    AtualizaBotoes();
    return true;
}

void TfCad_Transmissao2::abrirEnvioXml()
{
    // The key is taken from the current edit record, which EditarRegistro has just positioned.
    const qint64 seq = qryEdicao->fieldByName(CampoChave).toLongLong();
    if (const EnvioXml &envio = envioXml())
        envio(this, seq);
    else
        Informa(QStringLiteral("O envio do XML para a Anvisa ainda não está disponível nesta versão."),
                CadastroModelo::CaptionInformacao);
}

void TfCad_Transmissao2::actAlterarExecute()
{
    TfCad_Modelo::actAlterarExecute();
    if (!qryEdicao->isEditing())
        return;
    // With both an XML and a result, the user is warned about changing the period. The warning is
    // skipped during a sending.
    const bool temXml = !qryEdicao->fieldByName(CampoXml).toString().isEmpty();
    if (temXml && !qryEdicao->fieldByName(CampoResultado).toString().isEmpty()
        && Marcador != Transmissao2::MarcadorTransmitir)
        Informa(Transmissao2::MsgAvisoAlteracao, CadastroModelo::CaptionInformacao);
    // An existing period keeps its dates; only the transmission date is editable here.
    fldDAT_INICIO_PERIODO->setEnabled(false);
    fldDAT_FIM_PERIODO->setEnabled(false);
    fldDAT_TRANSMISSAO->setEnabled(true);
    // Without an XML, the result pasted after a sending through ANVISA's site is typed here and
    // takes focus.
    if (!temXml) {
        fldDES_RESULTADO->setEnabled(true);
        fldDES_RESULTADO->setFocus();
    }
}

void TfCad_Transmissao2::actCancelarExecute()
{
    TfCad_Modelo::actCancelarExecute();
    fldDAT_TRANSMISSAO->setEnabled(true);
    fldDES_RESULTADO->setEnabled(true);
}

void TfCad_Transmissao2::actExcluirExecute()
{
    // The refusal is decided from the stored acceptance flag, the result text as it is in the
    // widget, and the stored hash. Any non-empty message blocks the base deletion.
    const QString recusa = Transmissao2::recusaExclusao(qryEdicao->fieldByName(QStringLiteral("SIT_ACEITO")).toString(),
                                                        fldDES_RESULTADO->text(),
                                                        qryEdicao->fieldByName(QStringLiteral("DES_HASH")).toString());
    if (!recusa.isEmpty()) {
        Informa(recusa, CadastroModelo::CaptionInformacao);
        return;
    }
    TfCad_Modelo::actExcluirExecute();
}

void TfCad_Transmissao2::actPesquisarExecute(bool silencioso)
{
    TfCad_Modelo::actPesquisarExecute(silencioso);
    atualizaBotaoXml();
}

void TfCad_Transmissao2::udDAT_INICIO_PERIODOCloseUp() { actPesquisarExecute(); }

void TfCad_Transmissao2::gridePesquisaDblClick()
{
    TfCad_Modelo::gridePesquisaDblClick();
    // Opening a row leaves the history tab, so the XML button is hidden.
    btnVerXml->hide();
}

void TfCad_Transmissao2::pgControlChange()
{
    TfCad_Modelo::pgControlChange();
    atualizaBotaoXml();
}

void TfCad_Transmissao2::atualizaBotaoXml()
{
    // Visible only on the history tab with its query open; an open but empty query still shows it.
    btnVerXml->setVisible(pgControl->currentWidget() == abaPesquisa && qryPesquisa->isOpen());
}

void TfCad_Transmissao2::mostraMensagemAnvisa()
{
    // A closed or empty history clears the message.
    memDES_ERROS->setPlainText(qryPesquisa->isOpen() && !qryPesquisa->isEmpty()
                                   ? qryPesquisa->fieldByName(QStringLiteral("DES_ERROS")).toString()
                                   : QString());
}

void TfCad_Transmissao2::btnVerXmlClick()
{
    // Does nothing when there is no row or the row's XML is blank.
    if (!qryPesquisa->isOpen() || qryPesquisa->isEmpty())
        return;
    const QString xml = qryPesquisa->fieldByName(CampoXml).toString();
    if (xml.trimmed().isEmpty())
        return;
    const QDate inicio = dataDe(qryPesquisa->fieldByName(QStringLiteral("DAT_INICIO_PERIODO")));
    const QDate fim = dataDe(qryPesquisa->fieldByName(QStringLiteral("DAT_FIM_PERIODO")));
    TfXML_View::Mostrar(this, Transmissao2::tituloXml(inicio, fim), xml, Transmissao2::nomeArquivoXml(inicio, fim));
}

void TfCad_Transmissao2::closeEvent(QCloseEvent *event)
{
    TfCad_Modelo::closeEvent(event);
    // After the base close, the transmission dates are updated through guarded, like the signal
    // handlers.
    guarded([this] { AtualizaDatasTransmissao(); })();
}
