/*
 * Stands in for the program's dialogs in tests. The constructor installs the object as
 * Dialogs::instance(). Each override appends a Shown record and then takes its answer from its own
 * queue, or gives a fixed default when that queue is empty. openFileName and saveFileName draw
 * from the single m_files queue, so answerFile calls must follow the order of open and save calls
 * taken together.
 */
#include "testsupport/ScriptedDialogs.h"

ScriptedDialogs::ScriptedDialogs() : m_previous(&Dialogs::instance())
{
    Dialogs::setInstance(this);
}

ScriptedDialogs::~ScriptedDialogs()
{
    // The instance is cleared only if it is still this object, so a replacement installed later
    // stays in place.
    if (&Dialogs::instance() == this)
        Dialogs::setInstance(nullptr);
}

QStringList ScriptedDialogs::texts() const
{
    QStringList out;
    for (const Shown &s : m_shown)
        out << s.text;
    return out;
}

void ScriptedDialogs::message(Icon icon, const QString &caption, const QString &text)
{
    m_shown.append({QStringLiteral("message"), icon, caption, text});
}

bool ScriptedDialogs::confirm(const QString &caption, const QString &text)
{
    m_shown.append({QStringLiteral("confirm"), Icon::Question, caption, text});
    return m_confirms.isEmpty() ? false : m_confirms.dequeue();
}

int ScriptedDialogs::choose(const QString &caption, const QString &html, const QStringList &,
                            const ChoiceShape &shape)
{
    m_lastShape = shape;
    m_shown.append({QStringLiteral("choose"), Icon::Question, caption, html});
    // The HTML is recorded as the text. The button labels are ignored, and the answer is an index
    // into them.
    return m_chooses.isEmpty() ? 0 : m_chooses.dequeue();
}

std::optional<QString> ScriptedDialogs::inputText(const QString &caption, const QString &label,
                                                  const QString &, bool)
{
    m_shown.append({QStringLiteral("input"), Icon::Question, caption, label});
    return m_inputs.isEmpty() ? std::nullopt : m_inputs.dequeue();
}

QString ScriptedDialogs::openFileName(const QString &caption, const QString &, const QString &)
{
    m_shown.append({QStringLiteral("open"), Icon::Question, caption, {}});
    return m_files.isEmpty() ? QString() : m_files.dequeue();
}

QString ScriptedDialogs::saveFileName(const QString &caption, const QString &, const QString &)
{
    m_shown.append({QStringLiteral("save"), Icon::Question, caption, {}});
    return m_files.isEmpty() ? QString() : m_files.dequeue();
}

bool ScriptedDialogs::openExternally(const QString &pathOrUrl)
{
    // The path or URL is recorded as the text, with an empty caption. The answer is whatever
    // setOpensExternally last set.
    m_shown.append({QStringLiteral("external"), Icon::Information, {}, pathOrUrl});
    return m_abreExterno;
}
