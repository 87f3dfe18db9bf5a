#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Every message box, question, file dialog and "open with the associated program" of the program
// goes through this interface: the widgets implementation shows Qt dialogs with Portuguese
// buttons; the tests install a scripted one that records texts and returns set answers.
// The shape the caller gives the HTML message box: size (0 keeps the box's own), button pictures
// and their arrangement (1 a row at the bottom right, anything else a column).
struct DialogChoiceShape
{
    int width = 0;
    int height = 0;
    int glyphs[3] = {0, 1, 3};
    int layout = 1;
};

class Dialogs
{
public:
    enum class Icon { Information, Warning, Error, Question };

    virtual ~Dialogs() = default;

    // A message box with one "OK" button.
    virtual void message(Icon icon, const QString &caption, const QString &text) = 0;
    // A Sim/Não question whose default button is "Não"; true for "Sim".
    virtual bool confirm(const QString &caption, const QString &text) = 0;
    using ChoiceShape = DialogChoiceShape;
    // The HTML message box with up to three buttons: 1, 2 or 3 for the button pressed, 0 when closed
    // otherwise.
    virtual int choose(const QString &caption, const QString &html, const QStringList &buttons,
                       const ChoiceShape &shape = {}) = 0;
    // A line of text typed by the user (a password when `secret`); nullopt when cancelled.
    virtual std::optional<QString> inputText(const QString &caption, const QString &label,
                                             const QString &initial, bool secret) = 0;
    virtual QString openFileName(const QString &caption, const QString &dir, const QString &filter) = 0;
    virtual QString saveFileName(const QString &caption, const QString &dir, const QString &filter) = 0;
    // Opens a file or address with the program the desktop associates with it.
    virtual bool openExternally(const QString &pathOrUrl) = 0;
    // The same, and when the desktop cannot open it, tells the user where the file is (or which
    // address to visit, and where the file to send through it is) instead of leaving the failure on
    // the console.
    void openExternallyOrTell(const QString &pathOrUrl, const QString &arquivo = {});

    // The process-wide instance; a caller that installs one keeps ownership.
    static Dialogs &instance();
    static void setInstance(Dialogs *dialogs);
};
