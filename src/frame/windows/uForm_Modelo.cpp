/*
 * Base window for the program's screens, made of a title band, a data area and a button band with
 * Sair in one vertical layout. Shared state lives in statics: the main-window information that
 * placement reads, a screen width that can be overridden, and the key preview's last pressed key.
 * The constructor installs an application-wide key preview that hands key releases of this
 * window's widgets to the virtual FormKeyUp. The first showEvent scales the window on narrow
 * screens and then calls the virtual FormShow for placement. Static helpers style editors and set
 * dataset field formats for subclasses.
 */
#include "frame/windows/uForm_Modelo.h"

#include "frame/windows/FiltroEventos.h"

#include "platform/ExceptionHandler.h"
#include "platform/db/Dataset.h"
#include "platform/widgets/EditMask.h"
#include "platform/widgets/FieldBinder.h"
#include "platform/widgets/TColorEdit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

namespace {

// 0 means the primary screen is read; setLarguraTela stores a positive width that larguraTela
// returns instead.
int g_larguraTela = 0;
const QColor CorInicioGradiente(215, 217, 226);
const QColor CorFundoDados(232, 232, 232);

// Style sheet for a band: a vertical gradient from CorInicioGradiente at the top to white at the
// bottom, with no border.
QString estiloGradiente(const QString &seletor)
{
    return QStringLiteral("%1 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %2, "
                          "stop:1 #ffffff); border: none; }")
        .arg(seletor, CorInicioGradiente.name());
}

// A TColorEdit gets its colour through its own setCor; any other widget gets it through the Base
// role of its palette.
void setCor(QWidget *w, const QColor &color)
{
    if (auto *edit = qobject_cast<TColorEdit *>(w))
        return edit->setCor(color);
    QPalette p = w->palette();
    p.setColor(QPalette::Base, color);
    w->setPalette(p);
}

QColor corDe(const QWidget *w) { return w->palette().color(QPalette::Base); }

// Calculated and lookup fields are recognised by a CALC_ or LOOK_ prefix, in any letter case.
bool campoCalculado(const QString &field)
{
    const QString f = field.toUpper();
    return f.startsWith(QLatin1String("CALC_")) || f.startsWith(QLatin1String("LOOK_"));
}

} // namespace

JanelaPrincipalInfo &Tform_modelo::janelaPrincipal()
{
    // There is one instance for the whole program. It stays empty until something fills it, and
    // callers check each member before using it.
    static JanelaPrincipalInfo info;
    return info;
}

void Tform_modelo::setLarguraTela(int largura) { g_larguraTela = largura; }

int Tform_modelo::larguraTela()
{
    if (g_larguraTela > 0)
        return g_larguraTela;
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen, 1024 is assumed, a width at which nothing is scaled.
    return screen ? screen->geometry().width() : 1024;
}

// Below 1,024 px the percentage falls in a straight line. For example, 800 px gives (800 − 1024) /
// 1024 × 100 + 100 = 78.125, which rounds to 78.
int Tform_modelo::percentualEscala(int largura)
{
    if (largura >= 1024)
        return 100;
    // Halves go to the even neighbour (the default rounding mode): 640 pixels give 62 %.
    return int(std::nearbyint((largura - 1024) / 1024.0 * 100 + 100));
}

// Every Tform_modelo has WA_DeleteOnClose set, so closing it also destroys it.
Tform_modelo::Tform_modelo(QWidget *parent, const QString &objectName) : QDialog(parent)
{
    setObjectName(objectName);
    setAttribute(Qt::WA_DeleteOnClose);
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(11);
    setFont(f);

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    // The title band is 33 px high with the gradient. Double-clicks on its label are caught by
    // this window's eventFilter.
    pnlTitulo = new QFrame(this);
    pnlTitulo->setObjectName(QStringLiteral("pnlTitulo"));
    pnlTitulo->setFixedHeight(33);
    pnlTitulo->setStyleSheet(estiloGradiente(QStringLiteral("QFrame#pnlTitulo")));
    auto *tituloLayout = new QHBoxLayout(pnlTitulo);
    tituloLayout->setContentsMargins(6, 0, 6, 0);
    lblTitulo = new QLabel(QStringLiteral("Cadastro de ..."), pnlTitulo);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    QFont tf(QStringLiteral("Liberation Sans"));
    tf.setPixelSize(24);
    tf.setBold(true);
    tf.setItalic(true);
    lblTitulo->setFont(tf);
    lblTitulo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblTitulo->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    lblTitulo->installEventFilter(this);
    tituloLayout->addWidget(lblTitulo);

    // pnlDados takes the spare height (stretch 1 in the main layout), and subclasses put their
    // controls in it.
    pnlDados = new QFrame(this);
    pnlDados->setObjectName(QStringLiteral("pnlDados"));
    pnlDados->setFrameShape(QFrame::Panel);
    pnlDados->setFrameShadow(QFrame::Sunken);
    pnlDados->setAutoFillBackground(true);
    QPalette dp = pnlDados->palette();
    dp.setColor(QPalette::Window, CorFundoDados);
    pnlDados->setPalette(dp);

    pnlBotoes = new QFrame(this);
    pnlBotoes->setObjectName(QStringLiteral("pnlBotoes"));
    pnlBotoes->setFixedHeight(33);
    pnlBotoes->setStyleSheet(estiloGradiente(QStringLiteral("QFrame#pnlBotoes")));
    auto *botoesLayout = new QHBoxLayout(pnlBotoes);
    botoesLayout->setContentsMargins(2, 2, 2, 2);
    botoesLayout->setSpacing(2);
    // The stretch is added first, so Sair sits at the right end. A button inserted at index 0 goes
    // to the left of the stretch.
    botoesLayout->addStretch(1);

    actSair = new QAction(QStringLiteral("Sair"), this);
    actSair->setObjectName(QStringLiteral("actSair"));
    actSair->setToolTip(QStringLiteral("Fechar Esta Tela"));
    // The Sair button and FormKeyUp on Esc both trigger this action, which closes the window
    // through Sair.
    connect(actSair, &QAction::triggered, this, guarded([this](bool) { Sair(); }));
    btnSair = new QToolButton(pnlBotoes);
    btnSair->setObjectName(QStringLiteral("btnSair"));
    btnSair->setDefaultAction(actSair);
    btnSair->setAutoRaise(true);
    btnSair->setCursor(Qt::PointingHandCursor);
    btnSair->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    botoesLayout->addWidget(btnSair);

    m_layout->addWidget(pnlTitulo);
    m_layout->addWidget(pnlDados, 1);
    m_layout->addWidget(pnlBotoes);

    // The key preview filters the whole application through an object of its own: were the window
    // the application's filter, its eventFilter would see twice every event of an editor it also
    // watches itself.
    m_previaTeclas = new FiltroEventos(this, [this](QObject *watched, QEvent *event) {
        return previaTeclas(watched, event);
    });
    qApp->installEventFilter(m_previaTeclas);
    // Digits typed after a click in an empty masked box fill it from its start, in every window.
    instalaEditoresMascarados();
    // FormCreate runs last, once the bands exist. It is a non-virtual call from the constructor,
    // so it is always this class's version.
    FormCreate();
}

Tform_modelo::~Tform_modelo()
{
    // The filter is removed first, so the application stops passing events to this window's
    // previaTeclas.
    qApp->removeEventFilter(m_previaTeclas);
    FiltroEventos::encerraEm(this);
}

void Tform_modelo::EncerraFiltros()
{
    FiltroEventos::encerraEm(this, m_previaTeclas);
}

void Tform_modelo::FormCreate()
{
    setWindowTitle(QStringLiteral("QUIVAREL"));
    // ControleFoco starts out empty.
    ControleFoco = nullptr;
}

void Tform_modelo::escala()
{
    // On screens 1,024 px wide or more the window keeps its designed size. On narrower screens
    // both the size and the font pixel size are scaled by percentualEscala, with the font never
    // below 1 px. For example, at 800 px a 600×400 window becomes 468×312.
    const int largura = larguraTela();
    if (largura >= 1024)
        return;
    setMinimumWidth(0);
    const int p = percentualEscala(largura);
    resize(width() * p / 100, height() * p / 100);
    QFont f = font();
    f.setPixelSize(std::max(1, f.pixelSize() * p / 100));
    setFont(f);
    const JanelaPrincipalInfo &main = janelaPrincipal();
    // A window whose object name starts with fcad_ (any case) instead fills the main window, less
    // the side bar plus 30 px in width and less 20 px in height, and cannot shrink below that. For
    // example, a 1000×700 main window with a 200 px side bar gives 770×680.
    if (objectName().toLower().startsWith(QLatin1String("fcad_")) && main.janela) {
        const int lateral = main.larguraBarraLateral ? main.larguraBarraLateral() : 0;
        const int w = main.janela->width() - (lateral + 30);
        const int h = main.janela->height() - 20;
        setMinimumSize(w, h);
        resize(w, h);
    }
}

void Tform_modelo::setTitulo(const QString &titulo) { lblTitulo->setText(titulo); }

bool Tform_modelo::isMdiChild() const { return qobject_cast<QMdiSubWindow *>(parentWidget()) != nullptr; }

// Inside an MDI area the frame is closed instead of the window itself.
void Tform_modelo::Sair()
{
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()))
        frame->close();
    else
        close();
}

void Tform_modelo::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show scales and places the window. Later shows, after the window has been
    // hidden, leave its size and position alone.
    if (m_mostrada)
        return;
    m_mostrada = true;
    escala();
    guarded([this] { FormShow(); })();
}

void Tform_modelo::FormShow()
{
    const JanelaPrincipalInfo &main = janelaPrincipal();
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget())) {
        // An MDI child goes to the area's top-left corner. Otherwise, when the main window is
        // known and the object name does not contain rel_ (any case), the window is placed to the
        // right of the side bar and 30 px below the main window's top.
        frame->move(0, 0);
    } else if (main.janela && !objectName().toLower().contains(QLatin1String("rel_"))) {
        const int lateral = main.larguraBarraLateral ? main.larguraBarraLateral() : 0;
        move(main.janela->geometry().left() + lateral, main.janela->geometry().top() + 30);
    }
    if (main.ocultarPainelNavegador)
        main.ocultarPainelNavegador();
}

bool Tform_modelo::FormKeyUp(int key, Qt::KeyboardModifiers)
{
    // Delete clears the value of a bound lookup control, but only when the focus is inside this
    // window. Returning false lets Delete reach any other control as usual.
    if (key == Qt::Key_Delete) {
        QWidget *focus = QApplication::focusWidget();
        FieldBinder *binder = FieldBinder::binderOf(focus);
        if (binder && binder->isLookup(focus) && isAncestorOf(focus)) {
            binder->clearValue(focus);
            return true;
        }
        return false;
    }
    if (key == Qt::Key_Escape) {
        // Esc goes through actSair, the same path as the Sair button.
        actSair->trigger();
        return true;
    }
    return false;
}

void Tform_modelo::keyPressEvent(QKeyEvent *event)
{
    // Esc is answered on its release (FormKeyUp); the dialog must not close on the press.
    if (event->key() == Qt::Key_Escape) {
        // The press is accepted and dropped so QDialog does not reject on it and close the window
        // before the release reaches FormKeyUp.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool Tform_modelo::recebeTeclas(QObject *watched) const
{
    auto *w = qobject_cast<QWidget *>(watched);
    // Only events of this window or of its descendants count.
    if (!w || (w != this && !isAncestorOf(w)))
        return false;
    // A box opened over this window takes its keys itself.
    const QWidget *modal = QApplication::activeModalWidget();
    return !modal || modal == this;
}

bool Tform_modelo::eventFilter(QObject *watched, QEvent *event)
{
    // A double-click on the title restores the window, or its MDI frame, to normal size. Returning
    // false still lets the label receive the double-click.
    if (watched == lblTitulo && event->type() == QEvent::MouseButtonDblClick) {
        if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()))
            frame->showNormal();
        else
            showNormal();
        return false;
    }
    return QDialog::eventFilter(watched, event);
}

bool Tform_modelo::previaTeclas(QObject *watched, QEvent *event)
{
    // Keys released in this window reach its handler before its controls.
    if ((event->type() != QEvent::KeyRelease && event->type() != QEvent::KeyPress) || !recebeTeclas(watched))
        return false;
    // Only key events get this far, so the cast holds. Auto-repeats are ignored, so holding a key
    // down acts only once, on its release.
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->isAutoRepeat())
        return false;
    // One keyboard: the key last pressed, and in which window.
    static QPointer<Tform_modelo> janelaDaTecla;
    // This state is static and shared by all windows, so a key pressed in one window and released
    // in another is not handled.
    static int teclaPressionada = 0;
    if (event->type() == QEvent::KeyPress) {
        janelaDaTecla = this;
        teclaPressionada = key->key();
        // Esc is swallowed on the press so no control acts on it; its release then runs FormKeyUp.
        return key->key() == Qt::Key_Escape;   // no control acts on the press of Esc
    }
    // Only a key pressed here too: the Esc that closed a drop-down list or a context menu (pressed
    // there) must not also cancel the record or close the window when it is released here.
    if (janelaDaTecla != this || std::exchange(teclaPressionada, 0) != key->key())
        return false;
    // std::exchange cleared the key on the first matching release. When the same release reaches
    // the filter again for a parent widget, it no longer matches and is not handled twice.
    bool handled = false;
    // A true result from FormKeyUp consumes the release; false lets it go on to the control.
    guarded([&] { handled = FormKeyUp(key->key(), key->modifiers()); })();
    return handled;
}

// Only direct children of container are styled; editors inside nested frames need a call of their
// own with that frame.
void Tform_modelo::FormatarControles(QWidget *container)
{
    if (!container)
        return;
    const QList<QWidget *> filhos = container->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *w : filhos) {
        // campo is the field the control is bound to, and dataAware says whether a FieldBinder
        // holds the control. Unbound line edits only lose their frame and get a 22 px height.
        const QString campo = FieldBinder::dataFieldOf(w);
        const bool dataAware = FieldBinder::binderOf(w) != nullptr;
        // The first matching branch wins. A TColorEdit gets a white colour, its entry colour,
        // entry font and entry font colour, a 22 px height, and grey when its field is calculated.
        if (auto *ce = qobject_cast<TColorEdit *>(w)) {
            ce->setFrame(false);
            ce->setCor(Qt::white);
            ce->SpCorAoEntrar = QColor(254, 255, 223);
            ce->SpFonteAoEntrar = ce->font();
            ce->SpCorFonteAoEntrar = Qt::blue;
            ce->setFixedHeight(22);
            if (campoCalculado(campo))
                ce->setCor(QColor(232, 232, 232));
        } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            edit->setFrame(false);
            edit->setFixedHeight(22);
            if (dataAware) {
                // A bound ordinary line edit becomes white. A bound calculated one turns grey only
                // while it is still white, so a colour set beforehand is kept.
                if (!campoCalculado(campo))
                    setCor(edit, Qt::white);
                else if (corDe(edit) == QColor(Qt::white))
                    setCor(edit, QColor(232, 232, 232));
            }
        } else if (auto *combo = qobject_cast<QComboBox *>(w); combo && dataAware) {
            // Combos are changed only when they are bound to data.
            combo->setFrame(false);
            setCor(combo, Qt::white);
            combo->setCursor(Qt::PointingHandCursor);
        }
        auto *edit = qobject_cast<QLineEdit *>(w);
        // This runs after the branches above, so a bound read-only line edit ends up lighter grey,
        // unable to take focus and disabled, whatever colour it got earlier.
        if (dataAware && edit && edit->isReadOnly()) {
            setCor(edit, QColor(239, 239, 239));
            edit->setFocusPolicy(Qt::NoFocus);
            edit->setEnabled(false);
        }
    }
}

void Tform_modelo::FormatarCamposDataSet(Dataset &dataset)
{
    // Date and DateTime fields keep a display format that is already set, but always get the date
    // edit mask. Float and Integer fields always get their display format and lose any edit mask.
    // Fields of other types keep their formats, except NUM_REG_MIN_SAUDE (any case), which gets
    // its own mask.
    for (const Dataset::Field &f : dataset.fields()) {
        switch (f.type) {
        case Dataset::FieldType::Date:
        case Dataset::FieldType::DateTime:
            if (f.displayFormat.isEmpty())
                dataset.setDisplayFormat(f.name, QStringLiteral("dd/mm/yyyy"));
            dataset.setEditMask(f.name, QStringLiteral("99/99/9999;1; "));
            break;
        case Dataset::FieldType::Float:
            dataset.setDisplayFormat(f.name, QStringLiteral(",##0.00"));
            dataset.setEditMask(f.name, QString());
            break;
        case Dataset::FieldType::Integer:
            dataset.setDisplayFormat(f.name, QStringLiteral("##0"));
            dataset.setEditMask(f.name, QString());
            break;
        default:
            if (f.name.compare(QLatin1String("NUM_REG_MIN_SAUDE"), Qt::CaseInsensitive) == 0)
                dataset.setEditMask(f.name, QStringLiteral("!1.9999.9999.999-9;1; "));
            break;
        }
    }
}
