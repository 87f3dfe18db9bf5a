/*
 * Base window for report screens, with a criteria group box above the Visualizar and Sair buttons.
 * It also holds a landscape report definition with a header, a child band, a zebra detail band and
 * a footer. ExibeRelatorio fills the header from the system and establishment data and runs the
 * window modally. FormShow restores the criteria saved under the window's object name, and
 * GravaCriterios saves them. Visualizar runs actImprimirExecute, which opens qryDados when needed,
 * stops on an empty result unless PermiteVazio is set, and passes a Documento to Visualiza for
 * preview. m_consultaFalhou carries a failed query from abre to the end of that run.
 */
#include "frame/windows/uForm_Rel_Modelo.h"
#include "frame/RastroSql.h"

#include "frame/Configuracao.h"
#include "frame/Funcoes.h"
#include "frame/global.h"
#include "platform/ExceptionHandler.h"
#include "platform/Paths.h"
#include "platform/db/Database.h"
#include "platform/widgets/uQRStandardPreview.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace report;

namespace {

// One viewer serves all report windows; while it is empty, Visualiza uses TQRStandardPreview.
TfForm_Rel_Modelo::Visualizador &visualizador()
{
    static TfForm_Rel_Modelo::Visualizador v;
    return v;
}

// Builds a text item with the report's label defaults: 13 px and not bold.
Item rotulo(const QString &nome, const QString &texto, const QRectF &geometria, int pixels = 13, bool negrito = false)
{
    Item i;
    i.nome = nome;
    i.texto = texto;
    i.geometria = geometria;
    i.fonte.pixels = pixels;
    i.fonte.negrito = negrito;
    return i;
}

// Only direct children of the criteria box are read and saved. A control inside a nested container
// is not, except for the radio buttons of a group box that is itself a direct child.
QList<QWidget *> controlesCriterio(QGroupBox *box)
{
    return box->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
}

// A radio group is a group box of radio buttons; its index is the checked button's position.
QList<QRadioButton *> botoesRadio(QGroupBox *grupo)
{
    return grupo->findChildren<QRadioButton *>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

TfForm_Rel_Modelo::TfForm_Rel_Modelo(QWidget *parent, const QString &objectName)
    : Tform_modelo(parent, objectName)
{
    // An empty result stops the run with a message unless a subclass sets PermiteVazio.
    PermiteVazio = false;
    auto *layout = new QVBoxLayout(pnlDados);
    layout->setContentsMargins(6, 4, 6, 4);
    gbCriterio = new QGroupBox(QStringLiteral("Critérios"), pnlDados);
    gbCriterio->setObjectName(QStringLiteral("gbCriterio"));
    layout->addWidget(gbCriterio);
    layout->addStretch(1);

    actImprimir = new QAction(QStringLiteral("Visualizar"), this);
    actImprimir->setObjectName(QStringLiteral("actImprimir"));
    connect(actImprimir, &QAction::triggered, this, guarded([this](bool) {
        m_consultaFalhou = false;   // a new run: only its own failed query ends it
        actImprimirExecute();
    }));
    SpeedButton1 = new QToolButton(pnlBotoes);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setDefaultAction(actImprimir);
    SpeedButton1->setToolTip(QStringLiteral("Visualizar Impressão"));
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    SpeedButton1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Index 0 puts Visualizar to the left of the band's stretch, at the left end, while Sair stays
    // at the right.
    static_cast<QHBoxLayout *>(pnlBotoes->layout())->insertWidget(0, SpeedButton1);

    // The timer ticks every 300 ms, and timerAutoStartTimer stops it once the window is visible.
    // The constructor does not start it.
    timerAutoStart = new QTimer(this);
    timerAutoStart->setObjectName(QStringLiteral("timerAutoStart"));
    timerAutoStart->setInterval(300);
    connect(timerAutoStart, &QTimer::timeout, this, guarded([this](auto &&...) { timerAutoStartTimer(); }));

    criaRelatorio();
}

TfForm_Rel_Modelo::~TfForm_Rel_Modelo() = default;

void TfForm_Rel_Modelo::setVisualizador(Visualizador v) { visualizador() = std::move(v); }

void TfForm_Rel_Modelo::criaRelatorio()
{
    qr.nome = QStringLiteral("qr");
    qr.paisagem = true;
    qr.fonte = Fonte{QStringLiteral("Times New Roman"), 13, false, false};
    // The report reads its rows from m_fonteQryDados unless a subclass points dados elsewhere.
    // actImprimirExecute opens qryDados only in this default case.
    qr.dados = &m_fonteQryDados;

    Banda cab;
    cab.nome = QStringLiteral("bndCabecalho");
    cab.tipo = Banda::Tipo::CabecalhoPagina;
    cab.altura = 87;
    cab.cor = Qt::white;
    // Items with width 0 are stretched to the printable width by ajustaLarguras once the
    // orientation is known.
    Item sistema = rotulo(QStringLiteral("qrlNomeSistema"), NomeSistema, QRectF(0, 2, 0, 20), 16, true);
    sistema.alinhamento = Alinhamento::Centro;
    cab.itens.push_back(sistema);
    const QStringList legendas = {QStringLiteral("Razão Social:"), QStringLiteral("Nome Fantasia:"),
                                  QStringLiteral("C.N.P.J.:"), QStringLiteral("Relatório:")};
    const QStringList valores = {QStringLiteral("qrlNomeEmpresa"), QStringLiteral("qrlNomeFantasia"),
                                 QStringLiteral("qrlCnpj"), QStringLiteral("qrlNomeRelatorio")};
    // There are four caption/value rows, 15 px apart from y 26, at 26, 41, 56 and 71. The values
    // start at x 105 and are filled by ExibeRelatorio.
    for (int i = 0; i < legendas.size(); ++i) {
        const double y = 26 + i * 15;
        cab.itens.push_back(rotulo(QStringLiteral("QRLabel%1").arg(i + 1), legendas[i], QRectF(0, y, 100, 15)));
        cab.itens.push_back(rotulo(valores[i], QString(), QRectF(105, y, 900, 15), 13, true));
    }
    qr.adiciona(cab);

    Banda info;
    info.nome = QStringLiteral("bndInfo");
    // A child band of the header, 20 px high, with no items of its own here.
    info.tipo = Banda::Tipo::Filha;
    info.pai = cab.nome;
    info.altura = 20;
    info.cor = Qt::white;
    qr.adiciona(info);

    Banda detalhe;
    detalhe.nome = QStringLiteral("bndDetalhe");
    detalhe.tipo = Banda::Tipo::Detalhe;
    detalhe.altura = 40;
    detalhe.cor = CorZebra;
    detalhe.zebra = true;
    qr.adiciona(detalhe);

    Banda rodape;
    rodape.nome = QStringLiteral("bndRodape");
    rodape.tipo = Banda::Tipo::RodapePagina;
    rodape.altura = 16;
    Item data = rotulo(QStringLiteral("QRSysData1"), QStringLiteral("Emissão:"), QRectF(0, 1, 0, 14));
    data.tipo = Item::Tipo::DataHora;
    data.alinhamento = Alinhamento::Direita;
    rodape.itens.push_back(data);
    Item pagina = rotulo(QStringLiteral("QRSysData2"), QStringLiteral("Pág:"), QRectF(0, 1, 0, 14));
    pagina.tipo = Item::Tipo::NumeroPagina;
    pagina.alinhamento = Alinhamento::Centro;
    rodape.itens.push_back(pagina);
    // The module line is filled at print time by qrlModuloPrint; its text here stays empty.
    Item modulo = rotulo(QStringLiteral("qrlModulo"), QString(), QRectF(0, 3, 300, 11), 8);
    modulo.cor = Qt::gray;
    rodape.itens.push_back(modulo);
    qr.adiciona(rodape);

    // The report calls these hooks for bands and items before printing, and they pick the handler
    // by name.
    qr.antesBanda = [this](Banda &b, const Contexto &ctx) { return AntesBanda(b, ctx); };
    qr.antesItem = [this](Item &i, QString &t, const Contexto &ctx) { AntesItem(i, t, ctx); };
}

// Items that span the printable width follow the orientation the window chose.
void TfForm_Rel_Modelo::ajustaLarguras(Relatorio &qr)
{
    // Missing bands or items are skipped, so a report without one of them is left as it is.
    const double largura = qr.areaUtil().width();
    for (const auto &[banda, item] : {std::pair{"bndCabecalho", "qrlNomeSistema"}, std::pair{"bndRodape", "QRSysData1"},
                                      std::pair{"bndRodape", "QRSysData2"}})
        if (Banda *b = qr.banda(QLatin1String(banda)))
            if (Item *i = b->item(QLatin1String(item)))
                i->geometria.setWidth(largura);
}

// Only the header band is changed; every band gets true.
bool TfForm_Rel_Modelo::AntesBanda(Banda &banda, const Contexto &)
{
    if (banda.nome == QLatin1String("bndCabecalho"))
        bndCabecalhoBeforePrint(banda);
    return true;
}

void TfForm_Rel_Modelo::AntesItem(Item &item, QString &texto, const Contexto &)
{
    if (item.nome == QLatin1String("QRSysData1"))
        QRSysData1Print(texto);
    else if (item.nome == QLatin1String("qrlModulo"))
        qrlModuloPrint(texto);
}

void TfForm_Rel_Modelo::bndCabecalhoBeforePrint(Banda &banda)
{
    // The company name, trade name and report title are upper-cased at print time. The CNPJ keeps
    // its formatting.
    for (const char *nome : {"qrlNomeEmpresa", "qrlNomeFantasia", "qrlNomeRelatorio"})
        if (Item *i = banda.item(QLatin1String(nome)))
            i->texto = i->texto.toUpper();   // accented letters too
}

// Appends two spaces to the text of the date item.
void TfForm_Rel_Modelo::QRSysData1Print(QString &texto) { texto += QStringLiteral("  "); }

void TfForm_Rel_Modelo::qrlModuloPrint(QString &texto)
{
    // The first character of the object name is dropped, so a window named fRelVendas prints
    // RelVendas after "Modulo:".
    texto = QStringLiteral("QUIVAREL v") + VersaoSistema + QStringLiteral(" - Modulo:") + objectName().mid(1);
}

void TfForm_Rel_Modelo::semCriterios()
{
    // Besides hiding the box, the flag makes FormShow leave out the box's height and makes
    // timerAutoStartTimer close the window after the preview.
    m_semCriterios = true;
    gbCriterio->hide();
}

void TfForm_Rel_Modelo::FormShow()
{
    Tform_modelo::FormShow();
    restauraCriterios();
    // The height is the criteria box's size hint plus 103 px, or 103 px alone without criteria.
    // The width is always 580.
    resize(580, (m_semCriterios ? 0 : gbCriterio->sizeHint().height()) + 103);
}

void TfForm_Rel_Modelo::restauraCriterios()
{
    try {
        // Each control's value is read from the section named after the window, under the
        // control's object name, and unnamed controls are skipped. An exception leaves the
        // controls not yet read as they were designed.
        const IniFile ini = Configuracao::abre();
        const QString secao = objectName();
        for (QWidget *w : controlesCriterio(gbCriterio)) {
            const QString chave = w->objectName();
            if (chave.isEmpty())
                continue;
            if (auto *edit = qobject_cast<QLineEdit *>(w)) {
                edit->setText(ini.readString(secao, chave, QString()));
            } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
                // A missing entry gives -1, which leaves the combo with no selection.
                combo->setCurrentIndex(ini.readInteger(secao, chave, -1));
            } else if (auto *grupo = qobject_cast<QGroupBox *>(w)) {
                const int indice = ini.readInteger(secao, chave, -1);
                const auto botoes = botoesRadio(grupo);
                // An index out of range, -1 included, leaves the group's buttons as they are.
                if (indice >= 0 && indice < botoes.size())
                    botoes[indice]->setChecked(true);
            }
        }
    } catch (...) {
        // Criteria that cannot be read are left as designed.
    }
}

void TfForm_Rel_Modelo::GravaCriterios()
{
    try {
        IniFile ini = Configuracao::abre();
        const QString secao = objectName();
        for (QWidget *w : controlesCriterio(gbCriterio)) {
            const QString chave = w->objectName();
            if (chave.isEmpty())
                continue;
            if (auto *edit = qobject_cast<QLineEdit *>(w)) {
                ini.writeString(secao, chave, edit->text());   // a masked text keeps its literals
            } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
                ini.writeInteger(secao, chave, combo->currentIndex());
            } else if (auto *grupo = qobject_cast<QGroupBox *>(w)) {
                const auto botoes = botoesRadio(grupo);
                int indice = -1;
                // The position of the last checked button is saved, or -1 when none is checked.
                for (int i = 0; i < botoes.size(); ++i)
                    if (botoes[i]->isChecked())
                        indice = i;
                ini.writeInteger(secao, chave, indice);
            } else {
                // Other control types are neither saved nor given the hand cursor.
                continue;
            }
            w->setCursor(Qt::PointingHandCursor);
        }
    } catch (...) {
        // Criteria that cannot be saved are not worth stopping the report for.
    }
}

void TfForm_Rel_Modelo::ExibeRelatorio(const QString &titulo)
{
    // The box follows m_semCriterios each time the report window is shown.
    gbCriterio->setVisible(!m_semCriterios);
    // A report laid out without the house header (a book with terms of its own) has none to fill.
    auto texto = [this](const char *item, const QString &valor) {
        if (Banda *cabecalho = qr.banda(QStringLiteral("bndCabecalho")))
            if (Item *i = cabecalho->item(QLatin1String(item)))
                i->texto = valor;
    };
    texto("qrlNomeSistema", NomeSistema);
    texto("qrlNomeRelatorio", titulo);
    texto("qrlNomeEmpresa", Estabelecimento.NomPessoa);
    texto("qrlNomeFantasia", Estabelecimento.NomFantasia);
    // The CNPJ goes through FormataCPFCNPJ. The name fields are upper-cased later, by
    // bndCabecalhoBeforePrint.
    texto("qrlCnpj", FormataCPFCNPJ(Estabelecimento.NumCpfCnpj));
    setTitulo(titulo);
    qr.titulo = QStringLiteral("QUIVAREL-") + titulo;
    // The window runs modally, and exec returns once it is closed.
    exec();
}

bool TfForm_Rel_Modelo::AbreConsulta(Query &query, const QString &sql, const QVariantList &parametros)
{
    // Closing the query first lets the new SQL and parameters replace an open query.
    query.close();
    query.setSql(sql, parametros);
    return abre(query);
}

bool TfForm_Rel_Modelo::abre(Query &query)
{
    try {
        Database *db = Database::current();
        // Having no current database takes the same failure path as a failed open.
        if (!db)
            throw std::runtime_error("sem conexão");
        query.open(*db);
        return true;
    } catch (...) {
        // On any failure, the SQL and its parameters are written to erro.sql in the system folder.
        // The query is then closed, the run is marked as failed, and the SQL is shown in an error
        // message.
        RastroSql::gravaEm(Paths::pastaSistema(), QStringLiteral("erro.sql"), query.sql(), query.params());
        query.close();
        m_consultaFalhou = true;
        MostraErro(QStringLiteral("Erro QryGeral\n\r\n\r") + query.sql());
        return false;
    }
}

void TfForm_Rel_Modelo::AjustaAlturaBanda(Banda &banda, const Contexto &ctx) const
{
    // Text is measured in the report font: a field item by the current row's value as text, and
    // any other item by its own text.
    report::AjustaAlturaBanda(banda, qr.fonte.qfont(), [&](const Item &item) {
        return item.tipo == Item::Tipo::Campo ? ctx.valor(item.campo).toString() : item.texto;
    });
}

void TfForm_Rel_Modelo::actImprimirExecute()
{
    // The override cursor is restored before any early return or the preview.
    QApplication::restoreOverrideCursor();
    // A query that failed to open already said so: the run ends there.
    if (std::exchange(m_consultaFalhou, false))
        return;
    // qryDados is opened here only when it feeds the report, is closed and has SQL. If this open
    // fails, abre has already shown the error, so the flag it set is cleared and the run ends.
    if (qr.dados == &m_fonteQryDados && !qryDados.isOpen() && !qryDados.sql().isEmpty()
        && !abre(qryDados)) {
        m_consultaFalhou = false;
        return;
    }
    // Having no data source counts as an empty result.
    if ((!qr.dados || qr.dados->linhas() == 0) && !PermiteVazio) {
        Informa(MsgNenhumRegistro, QStringLiteral("Informação"));
        return;
    }
    // The document holds this one report, and Visualiza fits each report in it before showing it.
    Documento documento(&qr);
    Visualiza(documento);
}

void TfForm_Rel_Modelo::Visualiza(Documento &documento)
{
    for (Relatorio *r : documento.relatorios())
        ajustaLarguras(*r);
    // The viewer receives this window and the document.
    if (visualizador())
        visualizador()(this, documento);
    else
        TQRStandardPreview::Visualiza(this, documento);
}

void TfForm_Rel_Modelo::timerAutoStartTimer()
{
    // Until the window is shown, each tick does nothing. The first tick while it is visible stops
    // the timer and runs Visualizar once.
    if (!isVisible())
        return;
    timerAutoStart->stop();
    actImprimir->trigger();
    // A window without criteria exists only for its preview: once the preview is closed, it closes
    // too and its caller goes on.
    if (m_semCriterios)
        Sair();
}
