#pragma once

#include "platform/Dialogs.h"

#include <functional>

class QWidget;

// A message's addresses ("https://host:port/path") joined so that a box never breaks one across lines.
QString EnderecosInteiros(const QString &texto);

// Dialogs shown with Qt widgets, buttons in Portuguese. File dialogs are Qt's own (the same on every
// desktop, and in Portuguese once Qt's translations are installed).
class QtDialogs : public Dialogs
{
public:
    // Installs Qt's Brazilian Portuguese translations (Debian's qt6-translations-l10n) into the
    // application, so Qt's own texts (file dialogs, standard buttons, context menus) speak
    // Portuguese. False when they are not installed: those texts then stay in English.
    static bool instalaTraducoesQt();

    // The program's own box for choose() (HTML text, up to three buttons; 1, 2, 3 for the button
    // pressed, 0 when closed otherwise). Without one a plain message box asks.
    using Escolha = std::function<int(QWidget *parent, const QString &caption, const QString &html,
                                      const QStringList &buttons, const ChoiceShape &shape)>;
    explicit QtDialogs(Escolha escolha = {}) : m_escolha(std::move(escolha)) {}

    void message(Icon icon, const QString &caption, const QString &text) override;
    bool confirm(const QString &caption, const QString &text) override;
    int choose(const QString &caption, const QString &html, const QStringList &buttons,
               const ChoiceShape &shape) override;
    std::optional<QString> inputText(const QString &caption, const QString &label, const QString &initial,
                                     bool secret) override;
    QString openFileName(const QString &caption, const QString &dir, const QString &filter) override;
    QString saveFileName(const QString &caption, const QString &dir, const QString &filter) override;
    bool openExternally(const QString &pathOrUrl) override;

private:
    Escolha m_escolha;
};
