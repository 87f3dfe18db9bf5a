/*
 * A report's pages are shown in a modal window: TQRPreview draws one page of a Paginas at a zoom
 * inside scroll bars, and TQRStandardPreview surrounds it with a toolbar, progress bars and status
 * panels. Visualiza builds the window, shows it maximised and queues Constroi, which has the
 * Documento build its pages while it reports progress and processes events, so the user can
 * scroll, zoom or cancel during the build. Once the document is prepared, the print, PDF, save and
 * load actions are enabled. A report loaded from disk then replaces the document as the source of
 * pages for printing, saving and export.
 */
#include "platform/widgets/uQRStandardPreview.h"

#include "platform/Dialogs.h"
#include "platform/ExceptionHandler.h"
#include "platform/Paths.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QScrollBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

using namespace report;

namespace {

const int Borda = 10;   // space around the page in the view
const QString FiltroSalvo = QStringLiteral("Relatório QUIVAREL (*.qrp)");
const QString FiltroPdf = QStringLiteral("Arquivo PDF (*.pdf)");

// The extension is added only when the path has none: "rel" becomes "rel.pdf", while "rel.txt"
// stays as chosen.
QString comExtensao(const QString &caminho, const QString &extensao)
{
    return QFileInfo(caminho).suffix().isEmpty() ? caminho + QLatin1Char('.') + extensao : caminho;
}

} // namespace

// ---- Page view ----------------------------------------------------------------------------------

TQRPreview::TQRPreview(QWidget *parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("QRPreview"));
    // With a strong focus policy the view can take the keyboard focus, so page keys reach it and
    // therefore the window's event filter.
    setFocusPolicy(Qt::StrongFocus);
    horizontalScrollBar()->setTracking(true);
    verticalScrollBar()->setTracking(true);
}

void TQRPreview::setPaginas(const Paginas *paginas)
{
    // Only the pointer is kept, so the Paginas must outlive the view or be replaced before it
    // goes. The page goes back to 1, or to 0 when there are no pages.
    m_paginas = paginas;
    m_pagina = contagem() > 0 ? 1 : 0;
    atualizaBarras();
    viewport()->update();
}

void TQRPreview::setPagina(int pagina)
{
    // With no pages, the current page stays 0 and nothing moves.
    if (contagem() == 0)
        return;
    // Because of the clamp, Previous on page 1 and Next on the last page leave the page unchanged.
    // Every change of page scrolls back to the top of the sheet.
    m_pagina = std::clamp(pagina, 1, contagem());
    verticalScrollBar()->setValue(0);
    atualizaBarras();
    viewport()->update();
}

void TQRPreview::setZoom(int zoom)
{
    // The zoom is a percentage held between 5 and 800. The scroll ranges are rebuilt because the
    // scaled size of the page changes.
    m_zoom = std::clamp(zoom, 5, 800);
    atualizaBarras();
    viewport()->update();
}

QSizeF TQRPreview::tamanhoPagina() const
{
    // Without pages a default sheet size is used, so the zoom fits still have a size to divide by.
    if (contagem() == 0)
        return QSizeF(794, 1123);
    // m_pagina counts from 1, while Paginas indexes from 0.
    return m_paginas->tamanho(m_pagina - 1);
}

int TQRPreview::zoomPagina() const
{
    const QSizeF p = tamanhoPagina();
    const QSize v = viewport()->size();
    // The smaller of the two ratios is used, so the whole sheet fits inside the borders. A 600x400
    // viewport with a 794x1123 page gives min(580/794, 380/1123) = 0.338, so the zoom is 33; it is
    // never below 5.
    return std::max(5, int(std::min((v.width() - 2 * Borda) / p.width(), (v.height() - 2 * Borda) / p.height()) * 100));
}

int TQRPreview::zoomLargura() const
{
    const int barra = verticalScrollBar()->sizeHint().width();
    // Room is left for a vertical scroll bar, since the page may scroll vertically at this zoom. A
    // viewport 1000 wide, a bar 17 wide and a page 794 wide give (1000-20-17)/794*100 = 121.
    return std::max(5, int((viewport()->width() - 2 * Borda - barra) / tamanhoPagina().width() * 100));
}

void TQRPreview::atualizaBarras()
{
    // Each range is the scaled page plus both borders minus the viewport, floored at 0. A page 800
    // high at zoom 50 in a 600-high viewport gives 400+20-600 < 0, so the range is 0 and there is
    // no scrolling.
    const QSizeF p = tamanhoPagina() * (m_zoom / 100.0);
    const QSize v = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, int(p.width()) + 2 * Borda - v.width()));
    verticalScrollBar()->setRange(0, std::max(0, int(p.height()) + 2 * Borda - v.height()));
    horizontalScrollBar()->setPageStep(v.width());
    verticalScrollBar()->setPageStep(v.height());
    verticalScrollBar()->setSingleStep(20);
}

void TQRPreview::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The ranges depend on the viewport's size, so they are rebuilt after every resize.
    atualizaBarras();
}

void TQRPreview::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    QLinearGradient fundo(0, 0, 0, viewport()->height());
    fundo.setColorAt(0, QColor(215, 217, 226));
    fundo.setColorAt(1, QColor(120, 124, 140));
    p.fillRect(viewport()->rect(), fundo);
    // Without pages, only the background is drawn.
    if (contagem() == 0)
        return;
    const double escala = m_zoom / 100.0;
    const QSizeF tamanho = tamanhoPagina() * escala;
    // A page narrower than the viewport is centred; a wider one starts at the border. In both
    // cases the scroll values shift it.
    const double x = std::max<double>(Borda, (viewport()->width() - tamanho.width()) / 2) - horizontalScrollBar()->value();
    const double y = Borda - verticalScrollBar()->value();
    const QRectF folha(QPointF(x, y), tamanho);
    // A translucent shadow is drawn 3 pixels down and right, and then the white sheet over it.
    p.fillRect(folha.translated(3, 3), QColor(0, 0, 0, 90));
    p.fillRect(folha, Qt::white);
    p.setClipRect(folha);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Translating before scaling lets desenha draw in unscaled page units, with its origin at the
    // sheet's corner.
    p.translate(x, y);
    p.scale(escala, escala);
    m_paginas->desenha(p, m_pagina - 1);
}

// ---- Preview window -----------------------------------------------------------------------------

QAction *TQRStandardPreview::acao(const QString &nome, const QString &texto, void (TQRStandardPreview::*handler)())
{
    // Actions are parented to the window and looked up later by object name with findChild, so
    // each name must be unique. A null handler connects nothing, as with GotoPage.
    auto *a = new QAction(texto, this);
    a->setObjectName(nome);
    a->setToolTip(texto);
    if (handler)
        connect(a, &QAction::triggered, this, guarded([this, handler](bool) { (this->*handler)(); }));
    return a;
}

TQRStandardPreview::TQRStandardPreview(QWidget *owner, Documento *documento, QPrinter *printer)
    : QDialog(owner), m_documento(documento), m_printer(printer)
{
    setObjectName(QStringLiteral("QRStandardPreview"));
    // When the caller gives no printer, the window creates and owns one; m_printer always points
    // at the printer in use.
    if (!m_printer) {
        m_printerProprio = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer = m_printerProprio.get();
    }
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *barra = new QToolBar(this);
    barra->setObjectName(QStringLiteral("ToolBar1"));
    barra->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_grupoZoom = new QActionGroup(this);
    // At most one of the three fit modes is checked, and none may be. mudaZoom relies on this when
    // it unchecks the current mode for a free zoom.
    m_grupoZoom->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (QAction *a : {acao(QStringLiteral("ZoomFit"), QStringLiteral("Zoom para o tamanho da Página"),
                            &TQRStandardPreview::ZoomFitClick),
                       acao(QStringLiteral("Zoom100"), QStringLiteral("100%"), &TQRStandardPreview::Zoom100Click),
                       acao(QStringLiteral("ZoomToWidth"), QStringLiteral("Zoom para a Largura da Página"),
                            &TQRStandardPreview::ZoomToWidthClick)}) {
        a->setCheckable(true);
        m_grupoZoom->addAction(a);
        barra->addAction(a);
    }
    barra->addAction(acao(QStringLiteral("ZoomIn"), QStringLiteral("Aumentar zoom"), &TQRStandardPreview::ZoomInClick));
    barra->addAction(acao(QStringLiteral("ZoomOut"), QStringLiteral("Diminuir zoom"), &TQRStandardPreview::ZoomOutClick));
    barra->addSeparator();
    barra->addAction(acao(QStringLiteral("FirstPage"), QStringLiteral("Primeira Página"), &TQRStandardPreview::FirstPageClick));
    barra->addAction(acao(QStringLiteral("PreviousPage"), QStringLiteral("Página Anterior"),
                          &TQRStandardPreview::PreviousPageClick));
    barra->addAction(acao(QStringLiteral("NextPage"), QStringLiteral("Próxima Página"), &TQRStandardPreview::NextPageClick));
    barra->addAction(acao(QStringLiteral("LastPage"), QStringLiteral("Última Página"), &TQRStandardPreview::LastPageClick));
    barra->addAction(acao(QStringLiteral("GotoPage"), QStringLiteral("Ir para a página"), nullptr));
    barra->addSeparator();
    for (QAction *a : {acao(QStringLiteral("PrintSetup"), QStringLiteral("Configura Impressão"),
                            &TQRStandardPreview::PrintSetupClick),
                       acao(QStringLiteral("Print"), QStringLiteral("Imprimir"), &TQRStandardPreview::PrintClick),
                       acao(QStringLiteral("btnPDF"), QStringLiteral("Exportar para PDF"), &TQRStandardPreview::btnPDFClick),
                       acao(QStringLiteral("SaveReport"), QStringLiteral("Salvar Relatório"),
                            &TQRStandardPreview::SaveReportClick),
                       acao(QStringLiteral("LoadReport"), QStringLiteral("Abrir Relatório salvo"),
                            &TQRStandardPreview::LoadReportClick)}) {
        // The output and file actions stay disabled until PaginaDisponivel finds the document
        // prepared.
        a->setEnabled(false);
        barra->addAction(a);
    }
    // Short captions keep every button in sight; the hints carry the full names.
    const std::pair<const char *, const char *> rotulos[] = {
        {"ZoomFit", "Página inteira"}, {"ZoomToWidth", "Largura"}, {"ZoomIn", "+"}, {"ZoomOut", "−"},
        {"FirstPage", "|◀"}, {"PreviousPage", "◀"}, {"NextPage", "▶"}, {"LastPage", "▶|"}, {"GotoPage", "Ir"},
        {"PrintSetup", "Configurar"}, {"SaveReport", "Salvar"}, {"LoadReport", "Abrir"}, {"btnPDF", "PDF"}};
    // Every name in this table must match an action created above, because the result of findChild
    // is used without a check.
    for (const auto &[nome, rotulo] : rotulos)
        findChild<QAction *>(QLatin1String(nome))->setText(QString::fromUtf8(rotulo));
    barra->addSeparator();
    QAction *sair = acao(QStringLiteral("ExitButton"), QStringLiteral("&FECHAR"), &TQRStandardPreview::ExitClick);
    sair->setToolTip(QStringLiteral("Fechar Visualização do Relatório"));
    barra->addAction(sair);
    // The bar shows the build's percentage. m_animacao, with the range 0 to 0, is a busy indicator
    // until PaginaDisponivel gives it a range and hides it.
    m_progresso = new QProgressBar(barra);
    m_progresso->setObjectName(QStringLiteral("Progresso"));
    m_progresso->setFixedWidth(144);
    m_progresso->setTextVisible(false);
    m_progresso->setRange(0, 100);
    barra->addWidget(m_progresso);
    m_animacao = new QProgressBar(barra);
    m_animacao->setObjectName(QStringLiteral("Animacao"));
    m_animacao->setFixedWidth(40);
    m_animacao->setTextVisible(false);
    m_animacao->setRange(0, 0);
    barra->addWidget(m_animacao);
    layout->addWidget(barra);

    QRPreview = new TQRPreview(this);
    // Filters on both the view and its viewport let eventFilter take the page keys whichever of
    // them has the key.
    QRPreview->installEventFilter(this);
    QRPreview->viewport()->installEventFilter(this);
    layout->addWidget(QRPreview, 1);

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar"));
    status->setSizeGripEnabled(false);
    // Panel 0 shows the progress text, panel 1 the page number, and panel 2 the state message,
    // stretched over the remaining width.
    for (int i = 0; i < 3; ++i) {
        m_paineis[i] = new QLabel(status);
        m_paineis[i]->setObjectName(QStringLiteral("Panel%1").arg(i));
        if (i < 2) {
            m_paineis[i]->setFixedWidth(i == 0 ? 40 : 80);
            m_paineis[i]->setAlignment(Qt::AlignCenter);
        }
        status->addWidget(m_paineis[i], i == 2 ? 1 : 0);
    }
    layout->addWidget(status);

    // Bound to the printer: title, progress, the fit-width zoom, busy state.
    // The size it takes when restored, given before the window exists; ShowPreview asks for the
    // maximised window once, when it is shown, so that no later resize races the window manager.
    const QScreen *tela = owner ? owner->screen() : QGuiApplication::primaryScreen();
    resize(tela ? QSize(1024, 700).boundedTo(tela->availableGeometry().size()) : QSize(1024, 700));
    setWindowTitle(documento && !documento->titulo().isEmpty() ? documento->titulo() : QStringLiteral("QUIVAREL"));
    m_ultimoProgresso = 0;
    findChild<QAction *>(QStringLiteral("ZoomToWidth"))->setChecked(true);
    m_modo = ModoZoom::Largura;
    m_paineis[2]->setText(MsgProcessando);
    // The view takes the document as it stands; Constroi hands it over again once it is built,
    // which resets the page and the scroll ranges.
    QRPreview->setPaginas(documento);
}

TQRStandardPreview::~TQRStandardPreview() = default;

void TQRStandardPreview::Visualiza(QWidget *owner, Documento &documento)
{
    // The window lives on the stack for the modal exec. The zero timer starts Constroi inside
    // exec's event loop, after the window is shown, and the timer is tied to preview, so the
    // captured reference stays valid.
    TQRStandardPreview preview(owner, &documento);
    preview.ShowPreview();
    QTimer::singleShot(0, &preview, guarded([&preview] { preview.Constroi(); }));
    preview.exec();
}

void TQRStandardPreview::ShowPreview()
{
    showMaximized();
    UpdatePageStatus();
}

const Paginas *TQRStandardPreview::paginas() const
{
    // A loaded saved report takes precedence over the document.
    if (m_carregado)
        return m_carregado.get();
    return m_documento;
}

QString TQRStandardPreview::painel(int indice) const { return m_paineis[indice]->text(); }

void TQRStandardPreview::Constroi()
{
    // m_construindo prevents a second build from starting while one runs, since events are
    // processed during the build.
    if (!m_documento || m_construindo)
        return;
    m_construindo = true;
    m_cancelar = false;
    // The callback receives a percentage, updates the bar and processes pending events so the
    // window repaints and takes clicks. It returns false once ExitClick has set m_cancelar, and
    // pagina then reports the build as not done.
    const bool pronto = m_documento->pagina([this](int p) {
        Progresso(p);
        QCoreApplication::processEvents();
        return !m_cancelar;
    });
    m_construindo = false;
    if (!pronto) {
        // Cancelled by the user: the window goes.
        m_fechando = true;
        reject();
        return;
    }
    QRPreview->setPaginas(m_documento);
    PaginaDisponivel();
}

std::optional<QString> TQRStandardPreview::textoProgresso(int p, int &ultimo)
{
    std::optional<QString> texto;
    // The text changes only in steps of 5 points. From a last value of 0, p = 3 gives no text and
    // p = 7 gives "7%", moving ultimo to 7, so the next text needs 12. The values 0 and 100 always
    // return an empty text, which clears the panel; no value at all leaves the panel as it is.
    if (p >= ultimo + 5) {
        texto = QString::number(p) + QLatin1Char('%');
        ultimo = p;
    }
    if (p == 0 || p == 100)
        texto = QString();
    return texto;
}

void TQRStandardPreview::Progresso(int p)
{
    m_progresso->setValue(p);
    if (const auto texto = textoProgresso(p, m_ultimoProgresso))
        m_paineis[0]->setText(*texto);
}

void TQRStandardPreview::PaginaDisponivel()
{
    UpdatePageStatus();
    // The outputs stay disabled while the document is not prepared; the page status is still
    // updated.
    if (!m_documento || !m_documento->preparado())
        return;
    for (const char *nome : {"PrintSetup", "Print", "btnPDF", "SaveReport", "LoadReport"})
        findChild<QAction *>(QLatin1String(nome))->setEnabled(true);
    // A real range stops the busy animation before the bar is hidden.
    m_animacao->setRange(0, 1);
    m_animacao->hide();
    m_paineis[2]->setText(MsgConcluida);
    QApplication::beep();
    m_progresso->setValue(0);
    m_progresso->setStyleSheet(QStringLiteral("QProgressBar, QProgressBar::chunk { border: none; "
                                              "background-color: palette(window); }"));
    // The build ends in whole-page zoom, replacing the fit-width mode set by the constructor.
    ZoomFitClick();
    // m_concluido lets ExitClick close without asking from now on.
    m_concluido = true;
}

void TQRStandardPreview::UpdatePageStatus()
{
    // The report engine's words, in the user's language.
    m_paineis[1]->setText(QStringLiteral("Página %1 de %2").arg(QRPreview->pagina()).arg(QRPreview->contagem()));
}

// ---- Zoom ---------------------------------------------------------------------------------------

void TQRStandardPreview::aplicaZoom()
{
    // The zoom of the current mode is recomputed. Livre keeps the zoom the user set with + and −,
    // so a resize leaves it alone.
    switch (m_modo) {
    case ModoZoom::Pagina: QRPreview->setZoom(QRPreview->zoomPagina()); break;
    case ModoZoom::Cem: QRPreview->setZoom(100); break;
    case ModoZoom::Largura: QRPreview->setZoom(QRPreview->zoomLargura()); break;
    case ModoZoom::Livre: break;
    }
}

void TQRStandardPreview::escolheZoom(ModoZoom modo, const char *botao)
{
    QCoreApplication::processEvents();
    m_modo = modo;
    // Checking the action keeps the buttons in step when the mode is chosen from code, as
    // PaginaDisponivel does.
    findChild<QAction *>(QLatin1String(botao))->setChecked(true);
    aplicaZoom();
}

void TQRStandardPreview::ZoomFitClick() { escolheZoom(ModoZoom::Pagina, "ZoomFit"); }

void TQRStandardPreview::Zoom100Click() { escolheZoom(ModoZoom::Cem, "Zoom100"); }

void TQRStandardPreview::ZoomToWidthClick() { escolheZoom(ModoZoom::Largura, "ZoomToWidth"); }

void TQRStandardPreview::mudaZoom(int pontos)
{
    // + and − switch to the free mode and uncheck the fit buttons, so a later resize does not undo
    // the step. Each step is 8 points, held within 5 to 800 by setZoom: from 100, three ZoomIn
    // clicks give 124.
    m_modo = ModoZoom::Livre;
    if (QAction *a = m_grupoZoom->checkedAction())
        a->setChecked(false);
    QRPreview->setZoom(QRPreview->zoom() + pontos);
}

void TQRStandardPreview::ZoomInClick() { mudaZoom(8); }

void TQRStandardPreview::ZoomOutClick() { mudaZoom(-8); }

void TQRStandardPreview::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The fit modes depend on the viewport's size, so the zoom is reapplied after every resize.
    aplicaZoom();
}

// ---- Pages and keys -----------------------------------------------------------------------------

void TQRStandardPreview::FirstPageClick()
{
    QRPreview->setPagina(1);
    UpdatePageStatus();
}

void TQRStandardPreview::PreviousPageClick()
{
    // No bounds check is needed here, because setPagina clamps the page.
    QRPreview->setPagina(QRPreview->pagina() - 1);
    UpdatePageStatus();
}

void TQRStandardPreview::NextPageClick()
{
    QRPreview->setPagina(QRPreview->pagina() + 1);
    UpdatePageStatus();
}

void TQRStandardPreview::LastPageClick()
{
    QRPreview->setPagina(QRPreview->contagem());
    UpdatePageStatus();
}

bool TQRStandardPreview::teclaPagina(QKeyEvent *event)
{
    // PageUp and PageDown move one page, or to the first or last page with Ctrl; Home and End
    // always go to the first and last page. The result is true when the key was used.
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_PageUp: ctrl ? FirstPageClick() : PreviousPageClick(); return true;
    case Qt::Key_PageDown: ctrl ? LastPageClick() : NextPageClick(); return true;
    case Qt::Key_End: LastPageClick(); return true;
    case Qt::Key_Home: FirstPageClick(); return true;
    default: return false;
    }
}

void TQRStandardPreview::keyPressEvent(QKeyEvent *event)
{
    // Escape goes through ExitClick rather than QDialog's reject, so a build in progress asks
    // before it is cancelled.
    if (event->key() == Qt::Key_Escape) {
        ExitClick();
        return;
    }
    if (!teclaPagina(event))
        QDialog::keyPressEvent(event);
}

bool TQRStandardPreview::eventFilter(QObject *watched, QEvent *event)
{
    // The window sees the page keys before the page view scrolls with them.
    if (event->type() == QEvent::KeyPress && teclaPagina(static_cast<QKeyEvent *>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

// ---- Closing ------------------------------------------------------------------------------------

void TQRStandardPreview::ExitClick()
{
    // During a build that has not finished, closing only asks and sets m_cancelar. The build's
    // callback then stops the build and Constroi rejects the window. Declining the question leaves
    // the build running.
    if (!m_concluido && m_construindo) {
        if (!Dialogs::instance().confirm(QStringLiteral("Confirmação"), MsgInterromper))
            return;
        m_cancelar = true;   // the build stops and closes the window
        return;
    }
    // m_fechando marks the close as intended, so closeEvent lets it through.
    m_fechando = true;
    accept();
}

void TQRStandardPreview::closeEvent(QCloseEvent *event)
{
    // A close request that arrives during a build becomes ExitClick's question; any other close
    // goes ahead.
    if (m_fechando || !m_construindo) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    ExitClick();
}

// ---- Print, save, load, PDF ---------------------------------------------------------------------

void TQRStandardPreview::PrintSetupClick()
{
    // The print dialog changes m_printer itself, so accepting it keeps the settings for later
    // prints.
    QPrintDialog dialogo(m_printer, this);
    if (dialogo.exec() != QDialog::Accepted)
        return;
    if (Dialogs::instance().confirm(QStringLiteral("Confirmação"), MsgImprimirAgora))
        PrintClick();
}

void TQRStandardPreview::imprime(const Paginas &paginas)
{
    // With no pages, the printer is not touched.
    if (paginas.contagem() == 0)
        return;
    guardaMemoriaEntrePaginas();
    const QSizeF primeira = paginas.tamanho(0);
    m_printer->setFullPage(true);
    m_printer->setPageSize(QPageSize(QPageSize::A4));
    // The orientation comes from the first page alone: a page wider than it is tall makes every
    // page landscape.
    m_printer->setPageOrientation(primeira.width() > primeira.height() ? QPageLayout::Landscape : QPageLayout::Portrait);
    m_printer->setPageMargins(QMarginsF(0, 0, 0, 0));
    // Pages are drawn in the designs' pixels; a saved page's picture keeps its font sizes only on a
    // device of that resolution (the output stays vector).
    m_printer->setResolution(int(PixelsPorPolegada));
    // A document name already set on the printer is kept.
    if (m_printer->docName().isEmpty())
        m_printer->setDocName(paginas.titulo());
    QPainter painter;
    if (!painter.begin(m_printer)) {
        Dialogs::instance().message(Dialogs::Icon::Error, QStringLiteral("Erro"),
                                    QStringLiteral("Não foi possível iniciar a impressão."));
        return;
    }
    // Pages are drawn in design pixels, so each is scaled by the printer's resolution over
    // PixelsPorPolegada; this is 1 when the printer took the resolution set above.
    const double escala = m_printer->resolution() / PixelsPorPolegada;
    for (int p = 0; p < paginas.contagem(); ++p) {
        // A new page is started only between pages, so no blank sheet comes at the end.
        if (p > 0)
            m_printer->newPage();
        // save and restore keep the scale from building up from one page to the next.
        painter.save();
        painter.scale(escala, escala);
        paginas.desenha(painter, p);
        painter.restore();
    }
    painter.end();
}

void TQRStandardPreview::PrintClick()
{
    if (const Paginas *p = paginas())
        imprime(*p);
}

void TQRStandardPreview::SaveReportClick()
{
    const Paginas *p = paginas();
    if (!p)
        return;
    // The window drops stays-on-top before the file dialog opens, so the dialog is not held
    // beneath it; the flag is not set again here.
    if (windowFlags() & Qt::WindowStaysOnTopHint)
        setWindowFlag(Qt::WindowStaysOnTopHint, false);
    const QString escolhido = Dialogs::instance().saveFileName(
        QStringLiteral("Salvar relatório"), Paths::pastaSistema(), FiltroSalvo + QStringLiteral(";;") + FiltroPdf);
    if (escolhido.isEmpty())
        return;
    try {
        // The suffix chooses the format, ignoring case: ".pdf" exports, while anything else is
        // saved as a report with its extension ensured. Either failure is shown as an error box.
        if (QFileInfo(escolhido).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0)
            exportaPdf(*p, escolhido);
        else
            salvaRelatorio(*p, comExtensao(escolhido, ExtensaoRelatorioSalvo));
    } catch (const RelatorioErro &e) {
        Dialogs::instance().message(Dialogs::Icon::Error, QStringLiteral("Erro"), e.mensagem());
    }
}

void TQRStandardPreview::LoadReportClick()
{
    const QString escolhido =
        Dialogs::instance().openFileName(QStringLiteral("Abrir relatório"), Paths::pastaSistema(), FiltroSalvo);
    if (escolhido.isEmpty())
        return;
    // A chosen file that does not exist gets a warning, and carrega is never called for it.
    if (!QFileInfo::exists(escolhido)) {
        Dialogs::instance().message(Dialogs::Icon::Warning, QStringLiteral("QUIVAREL"),
                                    QStringLiteral("O arquivo não existe."));
        return;
    }
    try {
        // The report is loaded into a local first, so a failed load leaves m_carregado and the
        // view as they were.
        auto carregado = RelatorioSalvo::carrega(escolhido);
        m_carregado = std::move(carregado);
    } catch (const RelatorioErro &e) {
        Dialogs::instance().message(Dialogs::Icon::Error, QStringLiteral("Erro"), e.mensagem());
        return;
    }
    // The view starts again at page 1, and the zoom is reapplied for the loaded pages' size.
    QRPreview->setPaginas(m_carregado.get());
    QRPreview->setPagina(1);
    aplicaZoom();
    UpdatePageStatus();
    findChild<QAction *>(QStringLiteral("PrintSetup"))->setEnabled(false);
    findChild<QAction *>(QStringLiteral("Print"))->setEnabled(true);
}

void TQRStandardPreview::btnPDFClick()
{
    const Paginas *p = paginas();
    if (!p)
        return;
    // SaveDialog1: starts in PastaSistema with "rel.pdf".
    const QString escolhido = Dialogs::instance().saveFileName(
        QStringLiteral("Exportar para PDF"), Paths::join(Paths::pastaSistema(), QStringLiteral("rel.pdf")), FiltroPdf);
    if (escolhido.isEmpty())
        return;
    // The extension is ensured before export, and the path with it is the one opened afterwards.
    const QString caminho = comExtensao(escolhido, QStringLiteral("pdf"));
    try {
        exportaPdf(*p, caminho);
    } catch (const RelatorioErro &e) {
        Dialogs::instance().message(Dialogs::Icon::Error, QStringLiteral("Erro"), e.mensagem());
        return;
    }
    Dialogs::instance().openExternallyOrTell(caminho);
}
