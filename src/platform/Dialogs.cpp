/*
 * Holds the process-wide Dialogs pointer, which is not owned, and a logging fallback used while
 * none is installed. It also holds the shared openExternallyOrTell.
 */
#include "platform/Dialogs.h"

#include "platform/Errors.h"

#include <QDebug>

namespace {

// Used until a real implementation is installed: questions are answered "Não" and messages logged,
// so core code never blocks without a window.
class LoggingDialogs : public Dialogs
{
public:
    void message(Icon, const QString &caption, const QString &text) override
    {
        qWarning().noquote() << caption << ':' << text;
    }
    bool confirm(const QString &caption, const QString &text) override
    {
        qWarning().noquote() << caption << ':' << text << "-> Não";
        // A logged question is answered "Não", so callers take their negative branch.
        return false;
    }
    int choose(const QString &caption, const QString &html, const QStringList &, const ChoiceShape &) override
    {
        qWarning().noquote() << caption << ':' << html << "-> 0";
        // 0 is the same answer a closed box gives, as if no button was pressed.
        return 0;
    }
    std::optional<QString> inputText(const QString &, const QString &, const QString &, bool) override
    {
        return std::nullopt;
    }
    QString openFileName(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFileName(const QString &, const QString &, const QString &) override { return {}; }
    bool openExternally(const QString &) override { return false; }
};

LoggingDialogs g_fallback;
Dialogs *g_instance = nullptr;

} // namespace

void Dialogs::openExternallyOrTell(const QString &pathOrUrl, const QString &arquivo)
{
    if (openExternally(pathOrUrl))
        return;
    // A "://" marks an address. For an address the file to mention is `arquivo`; for a path, the
    // path itself is where the file is. An empty file name adds no "saved at" line.
    const bool endereco = pathOrUrl.contains(QStringLiteral("://"));
    QString texto = endereco ? QStringLiteral("Não foi possível abrir o navegador.\n\rAcesse o endereço:\n\r")
                                   + pathOrUrl
                             : QStringLiteral("Não foi possível abrir o arquivo com o programa associado a ele.");
    const QString salvo = endereco ? arquivo : pathOrUrl;
    if (!salvo.isEmpty())
        texto += QStringLiteral("\n\r\n\rO arquivo está salvo em:\n\r") + salvo;
    message(Icon::Information, QStringLiteral("Informação"), texto);
}

// setInstance(nullptr) returns every caller to the logging fallback.
Dialogs &Dialogs::instance() { return g_instance ? *g_instance : g_fallback; }
void Dialogs::setInstance(Dialogs *dialogs) { g_instance = dialogs; }
