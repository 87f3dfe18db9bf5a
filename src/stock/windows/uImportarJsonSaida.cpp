/*
 * Imports a JSON file of stock exits and lists the history of past imports for a date range.
 * Choosing a file runs it through importjson::leArquivo against the establishment's CNPJ; only on
 * success are the parsed file and its path kept in m_arquivo and m_caminho and the file box and
 * Import button enabled. Importar passes both to importjson::importa with a progress callback,
 * then clears the file and reloads the history. AplicarFiltro fills the grid and m_historico in
 * the same row order, so mostraLog and ExcluirSelecionado index m_historico by the grid's current
 * row.
 */
#include "stock/windows/uImportarJsonSaida.h"

#include "frame/CadastroModelo.h"
#include "frame/Funcoes.h"
#include "frame/global.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/db/Database.h"
#include "platform/widgets/EditMask.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Input mask for the dd/MM/yyyy date boxes of the history filter; it goes through
// translateEditMask before being applied.
const QString MascaraData = QStringLiteral("99/99/9999;1;_");
const QString TextoSemArquivo = QStringLiteral("Clique no botão selecionar arquivo...");

// An empty, half-typed or unparsable text yields an invalid QDate, which AplicarFiltro rejects
// with a message.
QDate dataDe(const QLineEdit *e)
{
    return parseDateTime(e->text()).date();
}

// Both roles are set so the color shows on labels (WindowText) and on text editors such as memLog
// (Text).
void cor(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    w->setPalette(p);
}

} // namespace

TfImportarJsonSaida::TfImportarJsonSaida(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("fImportarJsonSaida"));
    setWindowTitle(QStringLiteral("Importar Movimentação"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(820, 640);

    auto *raiz = new QVBoxLayout(this);
    btnSelecionar = new QPushButton(QStringLiteral("Selecionar arquivo"), this);
    btnSelecionar->setToolTip(QStringLiteral("Selecionar arquivo para importação"));
    btnSelecionar->setObjectName(QStringLiteral("btnSelecionar"));
    raiz->addWidget(btnSelecionar, 0, Qt::AlignLeft);

    gbArquivo = new QGroupBox(QStringLiteral("Arquivo selecionado"), this);
    auto *ga = new QGridLayout(gbArquivo);
    lblArquivo = new QLabel(QStringLiteral("clique no botão selecionar arquivo..."), gbArquivo);
    lblArquivo->setWordWrap(true);
    lblValido = new QLabel(QStringLiteral("Arquivo válido !!!"), gbArquivo);
    cor(lblValido, Qt::darkGreen);
    ga->addWidget(lblArquivo, 0, 0, 1, 3);
    ga->addWidget(lblValido, 0, 3);
    lblCnpj = new QLabel(gbArquivo);
    lblDataHora = new QLabel(gbArquivo);
    lblMovimentacoes = new QLabel(gbArquivo);
    ga->addWidget(new QLabel(QStringLiteral("Cnpj"), gbArquivo), 1, 0);
    ga->addWidget(lblCnpj, 1, 1);
    ga->addWidget(new QLabel(QStringLiteral("Data e hora"), gbArquivo), 2, 0);
    ga->addWidget(lblDataHora, 2, 1);
    ga->addWidget(new QLabel(QStringLiteral("Movimentações"), gbArquivo), 3, 0);
    ga->addWidget(lblMovimentacoes, 3, 1);
    gauge = new QProgressBar(gbArquivo);
    ga->addWidget(gauge, 4, 0, 1, 3);
    btnImportar = new QPushButton(QStringLiteral("Importar"), gbArquivo);
    btnImportar->setObjectName(QStringLiteral("btnImportar"));
    ga->addWidget(btnImportar, 4, 3);
    raiz->addWidget(gbArquivo);

    auto *gh = new QGroupBox(QStringLiteral("Histórico"), this);
    auto *vh = new QVBoxLayout(gh);
    auto *filtro = new QHBoxLayout;
    filtro->addWidget(new QLabel(QStringLiteral("Filtrar período:"), gh));
    const EditMask mascara = translateEditMask(MascaraData);
    // Each filter box is masked and prefilled with today, so the first history load shows only
    // today's imports.
    auto data = [&](const char *nome) {
        auto *e = new QLineEdit(gh);
        e->setObjectName(QLatin1String(nome));
        aplicaMascara(e, mascara.inputMask);
        e->setText(Clock::today().toString(QStringLiteral("dd/MM/yyyy")));
        e->setMaximumWidth(110);
        return e;
    };
    edtInicio = data("edtInicio");
    filtro->addWidget(edtInicio);
    filtro->addWidget(new QLabel(QStringLiteral("a"), gh));
    edtFim = data("edtFim");
    filtro->addWidget(edtFim);
    btnFiltrar = new QPushButton(QStringLiteral("Filtrar"), gh);
    btnFiltrar->setToolTip(QStringLiteral("Aplicar filtro"));
    filtro->addWidget(btnFiltrar);
    filtro->addStretch();
    vh->addLayout(filtro);
    grdHistorico = new QTableWidget(0, 3, gh);
    grdHistorico->setHorizontalHeaderLabels(
        {QStringLiteral("Processamento"), QStringLiteral("Resultado"), QStringLiteral("Arquivo")});
    grdHistorico->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdHistorico->setSelectionMode(QAbstractItemView::SingleSelection);
    grdHistorico->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdHistorico->horizontalHeader()->setStretchLastSection(true);
    grdHistorico->verticalHeader()->hide();
    // Routes the grid's key presses through eventFilter, where Delete removes the selected history
    // entry.
    grdHistorico->installEventFilter(this);
    vh->addWidget(grdHistorico, 1);
    memLog = new QPlainTextEdit(gh);
    memLog->setReadOnly(true);
    vh->addWidget(memLog, 1);
    raiz->addWidget(gh, 1);

    connect(btnSelecionar, &QPushButton::clicked, this, &TfImportarJsonSaida::SelecionarArquivo);
    connect(btnImportar, &QPushButton::clicked, this, &TfImportarJsonSaida::Importar);
    connect(btnFiltrar, &QPushButton::clicked, this, &TfImportarJsonSaida::AplicarFiltro);
    connect(edtFim, &QLineEdit::returnPressed, this, &TfImportarJsonSaida::AplicarFiltro);
    connect(grdHistorico, &QTableWidget::itemSelectionChanged, this, &TfImportarJsonSaida::mostraLog);

    // Leaves the file box and Import disabled until AceitaArquivo accepts a file; the next line
    // then replaces the label text limpaArquivo set.
    limpaArquivo();
    lblArquivo->setText(QStringLiteral("clique no botão selecionar arquivo..."));
}

TfImportarJsonSaida *TfImportarJsonSaida::Abre(QWidget *menu)
{
    // The window is refused when the establishment has no confirmed inventory date, unless it is a
    // distributor; the caller then gets nullptr and no window exists.
    if (!Estabelecimento.DatInventario.isValid() && !Estabelecimento.SitDistribuidor) {
        Informa(CadastroModelo::MsgInventarioNaoConfirmado);
        return nullptr;
    }
    auto *janela = new TfImportarJsonSaida(menu);
    // Centers on the menu widget's screen, or on the primary screen when there is no menu or it
    // has no screen.
    if (QScreen *tela = menu && menu->screen() ? menu->screen() : QGuiApplication::primaryScreen()) {
        QRect r = janela->frameGeometry();
        r.moveCenter(tela->availableGeometry().center());
        janela->move(r.topLeft());
    }
    janela->show();
    return janela;
}

void TfImportarJsonSaida::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The history is reloaded on every show, using whatever dates the filter boxes hold.
    AplicarFiltro();
}

void TfImportarJsonSaida::limpaArquivo()
{
    // Resetting m_arquivo is what makes Importar's guard refuse to run until a new file is
    // accepted.
    m_arquivo.reset();
    m_caminho.clear();
    lblValido->hide();
    lblArquivo->setText(TextoSemArquivo);
    cor(lblArquivo, Qt::gray);
    lblCnpj->clear();
    lblDataHora->clear();
    lblMovimentacoes->clear();
    gauge->reset();
    btnImportar->setEnabled(false);
    gbArquivo->setEnabled(false);
}

void TfImportarJsonSaida::SelecionarArquivo()
{
    // Clearing before the dialog means a cancelled dialog leaves nothing importable from an
    // earlier choice.
    limpaArquivo();
    const QString caminho =
        Dialogs::instance().openFileName(windowTitle(), programFolder(), QStringLiteral("Arquivos json (*.json)"));
    if (!caminho.isEmpty())
        AceitaArquivo(caminho);
}

bool TfImportarJsonSaida::AceitaArquivo(const QString &caminho)
{
    // Cleared again because AceitaArquivo is public and may be given a path without
    // SelecionarArquivo.
    limpaArquivo();
    lblArquivo->setText(caminho);
    cor(lblArquivo, Qt::black);
    try {
        // leArquivo throws Error for a file it rejects; the labels may then be partly filled, but
        // m_arquivo stays empty and Import stays disabled.
        importjson::ArquivoJson a = importjson::leArquivo(caminho, Estabelecimento.NumCpfCnpj);
        lblCnpj->setText(FormataCPFCNPJ(normalizeCpfCnpj(a.cnpj)));
        lblDataHora->setText(a.dataArquivo.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
        lblMovimentacoes->setText(QString::number(a.saidas.size()));
        m_arquivo = std::move(a);
    } catch (const Error &e) {
        MostraErro(e.message());
        return false;
    }
    m_caminho = caminho;
    gbArquivo->setEnabled(true);
    lblValido->show();
    btnImportar->setEnabled(true);
    return true;
}

void TfImportarJsonSaida::Importar()
{
    // Does nothing without an accepted file or when the user declines the confirmation.
    if (!m_arquivo || !Confirma(importjson::MsgConfirmaImportacao))
        return;
    // qMax keeps the range non-empty: with zero exits it is 0..1, since a 0..0 range makes
    // QProgressBar show a busy indicator instead of progress.
    gauge->setRange(0, qMax(1, int(m_arquivo->saidas.size())));
    gauge->setValue(0);
    btnImportar->setEnabled(false);
    // The window is repainted a few times a second, not after each of a month's thousands of sales.
    QElapsedTimer pintura;
    pintura.start();
    try {
        importjson::importa(*Database::current(), m_caminho, *m_arquivo, importjson::datasEstabelecimento(),
                            [&](int feitas) {
                                gauge->setValue(feitas);
                                // Repaints once 50 ms have passed or at the last item, e.g. with
                                // 3000 exits only the last call is forced; user input is excluded
                                // so clicks are not handled mid-import.
                                if (pintura.elapsed() >= 50 || feitas == gauge->maximum()) {
                                    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                                    pintura.restart();
                                }
                            });
    } catch (const Error &e) {
        // On failure the file is kept and Import re-enabled so the same file can be retried.
        btnImportar->setEnabled(true);
        MostraErro(e.message());
        return;
    }
    QApplication::beep();
    Informa(importjson::MsgFimProcessamento);
    // After success the file is dropped, so it cannot be imported a second time from this window
    // without selecting it again.
    limpaArquivo();
    AplicarFiltro();
}

void TfImportarJsonSaida::AplicarFiltro()
{
    const QDate inicio = dataDe(edtInicio);
    if (!inicio.isValid()) {
        MostraErro(QStringLiteral("Data início inválida."));
        return;
    }
    const QDate fim = dataDe(edtFim);
    if (!fim.isValid()) {
        MostraErro(QStringLiteral("Data fim inválida."));
        return;
    }
    try {
        m_historico = importjson::historico(*Database::current(), inicio, fim);
    } catch (const Error &e) {
        MostraErro(e.message());
        return;
    }
    // Emptying first deletes the old items before the grid is sized for the new rows.
    grdHistorico->setRowCount(0);
    grdHistorico->setRowCount(int(m_historico.size()));
    for (int i = 0; i < m_historico.size(); ++i) {
        const importjson::LinhaHistorico &l = m_historico.at(i);
        // The situation is judged from the stored log text; only Ok rows are drawn in green.
        const importjson::Situacao s = importjson::julgaLog(l.log);
        const QStringList textos = {l.processamento.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                                    importjson::textoSituacao(s), l.arquivo};
        for (int c = 0; c < textos.size(); ++c) {
            auto *item = new QTableWidgetItem(textos.at(c));
            item->setForeground(s == importjson::Situacao::Ok ? QColor(Qt::darkGreen) : QColor(Qt::black));
            grdHistorico->setItem(i, c, item);
        }
    }
    grdHistorico->resizeColumnToContents(0);
    // Selecting the last row fires itemSelectionChanged and so mostraLog; the explicit call below
    // still clears the log when the list is empty.
    if (!m_historico.isEmpty())
        grdHistorico->selectRow(int(m_historico.size()) - 1);
    mostraLog();
}

void TfImportarJsonSaida::mostraLog()
{
    // currentRow is -1 with no selection, and the check also guards against a row beyond
    // m_historico.
    const int linha = grdHistorico->currentRow();
    if (linha < 0 || linha >= m_historico.size()) {
        memLog->clear();
        return;
    }
    const QString log = m_historico.at(linha).log;
    // The stored log separates its summary lines with a carriage return alone.
    memLog->setPlainText(QString(log).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n'));
    // The log is green only when it opens with the success message, matching the Ok coloring in
    // the grid.
    cor(memLog, log.startsWith(importjson::MsgSucesso) ? QColor(Qt::darkGreen) : QColor(Qt::black));
}

void TfImportarJsonSaida::ExcluirSelecionado()
{
    const int linha = grdHistorico->currentRow();
    // Outside administrator mode, or with no valid row, Delete is silently ignored.
    if (!Sistema.ModoAdministrador || linha < 0 || linha >= m_historico.size())
        return;
    if (!Confirma(QStringLiteral("Confirma exclusão ?")))
        return;
    // Whether or not deletion fails, the grid is reloaded from the database afterwards.
    try {
        importjson::excluiHistorico(*Database::current(), m_historico.at(linha).seq);
    } catch (const Error &e) {
        MostraErro(e.message());
    }
    AplicarFiltro();
}

bool TfImportarJsonSaida::eventFilter(QObject *watched, QEvent *event)
{
    // Only Delete on the history grid is consumed; every other key and object goes on to the base
    // filter.
    if (watched == grdHistorico && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        ExcluirSelecionado();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
