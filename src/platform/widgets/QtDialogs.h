#pragma once

#include "platform/Dialogs.h"

// Dialogs shown with Qt widgets, buttons in Portuguese.
class QtDialogs : public Dialogs
{
public:
    void message(Icon icon, const QString &caption, const QString &text) override;
    bool confirm(const QString &caption, const QString &text) override;
    int choose(const QString &caption, const QString &html, const QStringList &buttons,
               const ChoiceShape &shape) override;
    std::optional<QString> inputText(const QString &caption, const QString &label,
                                     const QString &initial, bool secret) override;
    QString openFileName(const QString &caption, const QString &dir, const QString &filter) override;
    QString saveFileName(const QString &caption, const QString &dir, const QString &filter) override;
    bool openExternally(const QString &pathOrUrl) override;
};
