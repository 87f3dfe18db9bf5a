/*
 * Builds and runs a modal message box, with an HTML text in a browser above a panel of up to three
 * buttons. Exibir sets the text, captions, icons and layout choice, resets result to 0 and runs
 * exec with the dialog installed as the application's event filter. A click, Esc or Enter goes
 * through responde, which stores 1, 2 or 3 and accepts. On show, organizaBotoes sizes, hides and
 * places the buttons, which can widen the window and, in the column layout, raise the panel.
 * ajustaAoConteudo then grows the window to fit the text.
 */
#include "frame/windows/uFormMensagem.h"
#include "frame/windows/uForm_Modelo.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// These are the default button width and height. organizaBotoes widens a button beyond
// LarguraBotao when its caption needs the room. AlturaMaxima caps the height that ajustaAoConteudo
// grows the window to.
const int LarguraBotao = 140;
const int AlturaBotao = 34;
const int AlturaMaxima = 600;

// Maps a glyph number from Exibir to a style icon: 0 yes, 1 no, 2 information, 3 question, 4
// warning. Any other number gives a null icon, which shows no picture and adds no width in
// organizaBotoes.
QIcon glyph(int index)
{
    QStyle *style = QApplication::style();
    switch (index) {
    case 0: return style->standardIcon(QStyle::SP_DialogYesButton);
    case 1: return style->standardIcon(QStyle::SP_DialogNoButton);
    case 2: return style->standardIcon(QStyle::SP_MessageBoxInformation);
    case 3: return style->standardIcon(QStyle::SP_MessageBoxQuestion);
    case 4: return style->standardIcon(QStyle::SP_MessageBoxWarning);
    default: return {};
    }
}

// Creates a flat, fixed-size button in parent, with its caption in bold 16 px in color.
// autoDefault is off, so Enter in the dialog presses none of the buttons and the answer comes from
// the event filter.
QPushButton *botao(QWidget *parent, const QString &name, const QString &caption, const char *color)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setFlat(true);
    b->setAutoDefault(false);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedSize(LarguraBotao, AlturaBotao);
    b->setStyleSheet(QStringLiteral("QPushButton { font-weight: bold; font-size: 16px; color: %1; "
                                    "text-align: center; padding-left: 10px; padding-right: 10px; }")
                         .arg(QLatin1String(color)));
    return b;
}

} // namespace

// Builds the widgets that stay the same for every message, on a grey background, as a dialog kept
// above other windows. Exibir sets everything that changes from one message to the next.
TformMensagem::TformMensagem(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("formMensagem"));
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setMinimumSize(430, 100);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(232, 232, 232));
    setPalette(p);

    auto *layoutJanela = new QVBoxLayout(this);
    layoutJanela->setContentsMargins(0, 0, 0, 0);
    layoutJanela->setSpacing(0);
    // The text area takes all spare height (stretch 1). Link clicks are not followed. It never has
    // a horizontal scroll bar, so the text wraps to the width instead.
    wb1 = new QTextBrowser(this);
    wb1->setObjectName(QStringLiteral("wb1"));
    wb1->setOpenLinks(false);
    wb1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    wb1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layoutJanela->addWidget(wb1, 1);

    pnl1 = new QFrame(this);
    pnl1->setObjectName(QStringLiteral("pnl1"));
    // The button panel is 41 px high in the row layout; organizaBotoes changes this height in the
    // column layout.
    pnl1->setFixedHeight(41);
    layoutJanela->addWidget(pnl1);

    btnSim = botao(pnl1, QStringLiteral("btnSim"), QStringLiteral("Sim"), "green");
    btnNao = botao(pnl1, QStringLiteral("btnNao"), QStringLiteral("Não"), "red");
    btnTalvez = botao(pnl1, QStringLiteral("btnTalvez"), QString(), "blue");
    lblMedida = new QLabel(this);
    lblMedida->setObjectName(QStringLiteral("lblMedida"));
    lblMedida->hide();
    btnSim->setIcon(glyph(0));
    btnNao->setIcon(glyph(1));
    btnTalvez->setIcon(glyph(3));
    // Each button answers through responde: Sim with 1, Não with 2, Talvez with 3.
    connect(btnSim, &QPushButton::clicked, this, [this] { responde(1); });
    connect(btnNao, &QPushButton::clicked, this, [this] { responde(2); });
    connect(btnTalvez, &QPushButton::clicked, this, [this] { responde(3); });
}

// Exibir removes the filter after exec returns. Removing it here as well means no application
// filter is left pointing at a destroyed dialog.
TformMensagem::~TformMensagem() { qApp->removeEventFilter(this); }

QString TformMensagem::montaHtml(const QString &mensagem)
{
    // Only the two-character sequence \n\r becomes <br>. A lone \n, or \r\n, is left as it is, and
    // the HTML shows it as white space.
    QString texto = mensagem;
    texto.replace(QStringLiteral("\n\r"), QStringLiteral("<br>"));
    // Wraps the text in one full-width, full-height table cell with middle vertical alignment,
    // after a style block for paragraphs, ordered lists and tables.
    return QStringLiteral("<style>ol{ font-size:20px;color:blue;} p,ol p{font-size:16px;margin:10px;"
                          "margin-top:0px;text-indent:25px;line-height:120%;text-align:justify;"
                          "color:#000000;} table {font-size:16px; text-align:center;} </style>")
           + QStringLiteral("<table style=\"width:100%;height:100%;background-color:transparent;"
                            "font-family:inherit;\" border = \"0\" cellspacing=\"0\" cellpadding=\"0\">"
                            "<tr><td valign=\"middle\">")
           + texto + QStringLiteral("</td></tr></table>");
}

void TformMensagem::CarregarHtmlNavegador(QTextBrowser *navegador, const QString &html)
{
    // A null browser is ignored.
    if (navegador)
        navegador->setHtml(html);
}

void TformMensagem::EstiloCorpoNavegador(QTextBrowser *navegador, int estilo)
{
    if (!navegador)
        return;
    // Style 0 removes the frame; any other value gives a styled panel.
    navegador->setFrameShape(estilo == 0 ? QFrame::NoFrame : QFrame::StyledPanel);
    navegador->setStyleSheet(QStringLiteral("QTextBrowser { background: #ffffff; font-size: 14px; "
                                            "font-family: Verdana, Arial, Helvetica, sans-serif; }"));
}

int TformMensagem::Exibir(const QString &html, int width, int height, const QString &caption,
                          const QString &captionSim, const QString &captionNao,
                          const QString &captionTalvez, int glyphSim, int glyphNao, int glyphTalvez,
                          int layoutBotoes)
{
    // The text is loaded before showEvent runs organizaBotoes and ajustaAoConteudo, so the window
    // is fitted to this message.
    CarregarHtmlNavegador(wb1, montaHtml(html));
    EstiloCorpoNavegador(wb1, 0);
    btnSim->setText(captionSim);
    btnNao->setText(captionNao);
    btnTalvez->setText(captionTalvez);
    // An empty caption keeps the current title.
    if (!caption.isEmpty())
        setWindowTitle(caption);
    // Each side is resized only when it is given. For example, width 500 with height 0 gives 500
    // by the current height.
    if (width > 0 || height > 0)
        resize(width > 0 ? width : this->width(), height > 0 ? height : this->height());
    // These icons replace the constructor's defaults; a glyph number outside 0 to 4 removes the
    // icon.
    btnSim->setIcon(glyph(glyphSim));
    btnNao->setIcon(glyph(glyphNao));
    btnTalvez->setIcon(glyph(glyphTalvez));
    layout = layoutBotoes;
    // Reset before exec so that closing the box in any way other than responde, such as with the
    // title bar's close button, returns 0.
    result = 0;
    // The filter sees the key events of every object only while exec runs. It is removed right
    // after exec returns, whatever the answer.
    qApp->installEventFilter(this);
    exec();
    qApp->removeEventFilter(this);
    return result;
}

void TformMensagem::responde(int answer)
{
    // accept ends exec in Exibir, which then returns this value.
    result = answer;
    accept();
}

void TformMensagem::showEvent(QShowEvent *event)
{
    // The buttons are sized and placed before the base show event; the text height is measured
    // after it.
    organizaBotoes();
    QDialog::showEvent(event);
    ajustaAoConteudo();
}

void TformMensagem::organizaBotoes()
{
    // Sim and Não start again from the default width. Each button then widens when its caption
    // plus icon leaves less than 45 px of margin. For example, a 100 px caption with an icon needs
    // 124 px, which is more than 140 − 45 = 95, so the button becomes 169 px wide.
    btnSim->setFixedWidth(LarguraBotao);
    btnNao->setFixedWidth(LarguraBotao);
    for (QPushButton *b : {btnSim, btnNao, btnTalvez}) {
        b->ensurePolished(); // the style sheet's bold 16-pixel font, which the caption is drawn in
        const int largura = QFontMetrics(b->font()).horizontalAdvance(b->text()) + (b->icon().isNull() ? 0 : 24);
        if (largura > b->width() - 45)
            b->setFixedWidth(largura + 45);
    }
    for (QPushButton *b : {btnNao, btnTalvez}) {
        // Não and Talvez are shown only when their caption is not blank, and a hidden button is
        // shrunk to 0×0 so it takes no room. Sim is always shown.
        const bool visivel = !b->text().trimmed().isEmpty();
        b->setVisible(visivel);
        if (!visivel)
            b->setFixedSize(0, 0);
    }
    const int wTalvez = btnTalvez->isVisible() ? btnTalvez->width() : 0;
    const int wNao = btnNao->isVisible() ? btnNao->width() : 0;
    const int total = btnSim->width() + wNao + wTalvez;
    // Long captions side by side would push the window past the screen's edges: they are stacked.
    if (layout == 1 && total + 20 <= Tform_modelo::larguraTela()) {
        // The window widens to hold the row with 20 px to spare.
        if (total > width())
            resize(total + 20, height());
        pnl1->setFixedHeight(41);
        // The buttons are centred vertically, at top = (41 − 34) / 2 = 3. They are placed from the
        // right edge leftwards: Talvez, then Não, then Sim, starting 10 px from the edge and 2 px
        // apart.
        const int top = (pnl1->height() - AlturaBotao) / 2;
        int right = width() - 10;
        if (wTalvez) {
            btnTalvez->move(right - wTalvez, top);
            right -= wTalvez + 2;
        }
        if (wNao) {
            btnNao->move(right - wNao, top);
            right -= wNao + 2;
        }
        btnSim->move(right - btnSim->width(), top);
    } else {
        // One under the other, each as wide as the window, which grows to the widest caption.
        int maior = 0;
        // maior is the width of the widest visible button. The window grows to that width plus 10,
        // but never beyond the screen width.
        for (QPushButton *b : {btnSim, btnNao, btnTalvez})
            if (b->isVisible())
                maior = std::max(maior, b->width());
        if (maior + 10 > width())
            resize(std::min(maior + 10, Tform_modelo::larguraTela()), height());
        // Sim always comes first, at (2, 4), and each visible button goes 2 px below the one
        // before it. The panel grows to the sum of their heights plus 20, so three 34 px buttons
        // give a 122 px panel.
        int alturas = btnSim->height();
        int top = 4;
        btnSim->move(2, top);
        for (QPushButton *b : {btnNao, btnTalvez})
            if (b->isVisible()) {
                top += b->height() + 2;
                b->move(2, top);
                alturas += b->height();
            }
        pnl1->setFixedHeight(alturas + 20);
        // Once the window width is settled, every visible button takes the window width less 10,
        // so in this layout all the buttons share one width.
        for (QPushButton *b : {btnSim, btnNao, btnTalvez})
            if (b->isVisible())
                b->setFixedWidth(width() - 10);
    }
}

void TformMensagem::ajustaAoConteudo()
{
    // Grows to the text's height, never beyond 600 pixels.
    wb1->document()->setTextWidth(wb1->viewport()->width());
    // Setting the text width to the viewport width first makes the document height reflect
    // wrapping at the shown width. For example, 500 px of text in a 300 px viewport is 200 px
    // over, so the window grows by 210 px, up to no more than 600.
    const int conteudo = int(wb1->document()->size().height());
    const int excesso = conteudo - wb1->viewport()->height();
    if (excesso > 0)
        resize(width(), std::min(AlturaMaxima, height() + 10 + excesso));
}

void TformMensagem::keyPressEvent(QKeyEvent *event)
{
    // Esc pressed while the dialog has focus answers Não at once, ahead of QDialog's own Esc
    // handling, which would reject and leave result at 0.
    if (event->key() == Qt::Key_Escape) {
        responde(2);
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TformMensagem::eventFilter(QObject *watched, QEvent *event)
{
    // While the box is open, Esc released anywhere answers Não (even when Não is hidden) and Enter
    // answers Sim.
    if (event->type() == QEvent::KeyRelease && isVisible() && qobject_cast<QWidget *>(watched)) {
        // watched has already been checked to be a widget, and a KeyRelease event is a QKeyEvent.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Escape) {
            responde(2);
            // The release is consumed so that no other object receives it.
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            responde(1);
            return true;
        }
    }
    // Any other event passes through unchanged.
    return QDialog::eventFilter(watched, event);
}
