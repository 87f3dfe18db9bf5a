#pragma once

#include "platform/Dialogs.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

// Records every box the code under test shows and answers from a script. Unscripted questions
// answer as the user pressing the default button would: confirm() "Não", choose() 0, input
// cancelled, file dialogs cancelled. Installs itself as Dialogs::instance() while it lives.
class ScriptedDialogs : public Dialogs
{
public:
    struct Shown {
        QString kind;     // "message", "confirm", "choose", "input", "open", "save", "external"
        Icon icon = Icon::Information;
        QString caption;
        QString text;
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;

    // Queue answers, consumed in order by the matching kind of call.
    void answerConfirm(bool yes) { m_confirms.enqueue(yes); }
    void answerChoose(int button) { m_chooses.enqueue(button); }
    void answerInput(std::optional<QString> text) { m_inputs.enqueue(text); }
    void answerFile(const QString &path) { m_files.enqueue(path); }
    // Whether openExternally() succeeds (it does unless told otherwise: a desktop without a browser).
    void setOpensExternally(bool ok) { m_abreExterno = ok; }

    const QList<Shown> &shown() const { return m_shown; }
    QStringList texts() const;          // texts of everything shown, in order
    QString lastText() const { return m_shown.isEmpty() ? QString() : m_shown.last().text; }
    void clear() { m_shown.clear(); }

    void message(Icon icon, const QString &caption, const QString &text) override;
    bool confirm(const QString &caption, const QString &text) override;
    int choose(const QString &caption, const QString &html, const QStringList &buttons,
               const ChoiceShape &shape) override;
    // The shape of the last HTML message box asked for.
    const ChoiceShape &lastShape() const { return m_lastShape; }
    std::optional<QString> inputText(const QString &caption, const QString &label,
                                     const QString &initial, bool secret) override;
    QString openFileName(const QString &caption, const QString &dir, const QString &filter) override;
    QString saveFileName(const QString &caption, const QString &dir, const QString &filter) override;
    bool openExternally(const QString &pathOrUrl) override;

private:
    QList<Shown> m_shown;
    QQueue<bool> m_confirms;
    QQueue<int> m_chooses;
    ChoiceShape m_lastShape;
    QQueue<std::optional<QString>> m_inputs;
    QQueue<QString> m_files;
    Dialogs *m_previous = nullptr;
    bool m_abreExterno = true;
};
