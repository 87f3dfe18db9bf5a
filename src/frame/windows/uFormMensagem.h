#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;
class QTextBrowser;

// The program's own message box: an HTML text and up to three buttons (Sim, Não, Talvez) whose
// captions, pictures and arrangement the caller chooses. Create it, call Exibir once, free it.
class TformMensagem : public QDialog
{
    Q_OBJECT

public:
    explicit TformMensagem(QWidget *parent = nullptr);
    ~TformMensagem() override;

    // Shows the box modally: 1 Sim, 2 Não, 3 Talvez, 0 when closed otherwise. An empty (or blank)
    // Não or Talvez caption hides that button; width and height apply when greater than 0; layout 1
    // puts the buttons in a row at the bottom right, anything else in a column.
    int Exibir(const QString &html, int width, int height, const QString &caption,
               const QString &captionSim, const QString &captionNao, const QString &captionTalvez,
               int glyphSim = 0, int glyphNao = 1, int glyphTalvez = 3, int layout = 1);

    // The page shown for a message: style, a full-size table cell and the text with its line
    // breaks ("\n\r") turned into "<br>".
    static QString montaHtml(const QString &mensagem);
    // Loads an HTML text into a browser control.
    static void CarregarHtmlNavegador(QTextBrowser *navegador, const QString &html);
    // The body style of a loaded page: no border for style 0, white background, 14 px Verdana.
    static void EstiloCorpoNavegador(QTextBrowser *navegador, int estilo);

    QTextBrowser *wb1 = nullptr;
    QFrame *pnl1 = nullptr;
    QPushButton *btnSim = nullptr;
    QPushButton *btnNao = nullptr;
    QPushButton *btnTalvez = nullptr;
    QLabel *lblMedida = nullptr;
    int layout = 1;
    int result = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void responde(int answer);
    void organizaBotoes();
    void ajustaAoConteudo();
};
