#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>

class Dataset;
class FiltroEventos;
class QAction;
class QFrame;
class QLabel;
class QMdiArea;
class QToolButton;
class QVBoxLayout;

// What the base window needs from the main window; the main window fills it at start-up. Tests and
// a window opened before the main window leave it empty.
struct JanelaPrincipalInfo
{
    QPointer<QWidget> janela;                    // the main window
    QPointer<QMdiArea> areaMdi;                  // where register windows open as children
    std::function<int()> larguraBarraLateral;    // width of the side bar
    std::function<void()> ocultarPainelNavegador;
};

// The base of almost every window: title band, button band with "Sair", the data area, scaling on
// screens narrower than 1,024 pixels, placement beside the main window's side bar, the styling of
// edit controls and the display formats of dataset fields. Closing a window destroys it.
class Tform_modelo : public QDialog
{
    Q_OBJECT

public:
    explicit Tform_modelo(QWidget *parent = nullptr, const QString &objectName = QString());
    ~Tform_modelo() override;

    static JanelaPrincipalInfo &janelaPrincipal();
    // The screen width used for scaling; 0 (the default) reads the real screen. Tests set it so the
    // offscreen platform's small screen does not scale their windows.
    static void setLarguraTela(int largura);
    static int larguraTela();
    // The scale of a window on a screen `largura` pixels wide, in percent (100 from 1,024 up).
    static int percentualEscala(int largura);

    // Styles the editors that are direct children of `container`.
    static void FormatarControles(QWidget *container);
    // Display formats and edit masks of the dataset's fields.
    static void FormatarCamposDataSet(Dataset &dataset);

    QFrame *pnlTitulo = nullptr;
    QLabel *lblTitulo = nullptr;
    QFrame *pnlBotoes = nullptr;
    QToolButton *btnSair = nullptr;
    QFrame *pnlDados = nullptr;
    QAction *actSair = nullptr;
    QPointer<QWidget> ControleFoco;

    // Caption in the title band.
    void setTitulo(const QString &titulo);
    // The window lives inside an MDI area (its frame is a QMdiSubWindow).
    bool isMdiChild() const;
    // Closes the window (and its MDI frame).
    void Sair();

protected:
    // Ends the event filters the window installed (FiltroEventos children), the key preview
    // excepted, which lives until ~Tform_modelo: every window that installs filters calls it in its
    // own destructor.
    void EncerraFiltros();
    // Runs once, when the window is first shown: placement (the register window adds its work).
    virtual void FormShow();
    // Keys seen before the controls: true when handled (the key goes no further).
    virtual bool FormKeyUp(int key, Qt::KeyboardModifiers modifiers);

    QVBoxLayout *layoutPrincipal() const { return m_layout; }
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void escala();
    bool recebeTeclas(QObject *watched) const;
    // Key preview: keys of this window's controls reach FormKeyUp before the controls.
    bool previaTeclas(QObject *watched, QEvent *event);

    QVBoxLayout *m_layout = nullptr;
    bool m_mostrada = false;
    FiltroEventos *m_previaTeclas = nullptr;   // the application-wide filter of the key preview
};
