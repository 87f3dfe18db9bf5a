/*
 * Shows the standard message boxes through the Dialogs singleton, one call per box. Error boxes in
 * support mode first overwrite the trace file in the program folder; a failed write throws Error
 * before any box appears. ExibeMensagem passes three button captions, blanking hidden ones in
 * place, and keeps only answers 1 to 3.
 */
#include "app/Funcoes.h"

#include "app/global.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/Paths.h"

#include <QFile>

// ---- Message boxes ------------------------------------------------------------------------------

void MostraErro(const QString &mensagem)
{
    if (Sistema.ModoAdministrador) {
        // The support trace: failing to write it is reported, not swallowed.
        QFile trace(Paths::join(Sistema.PastaSistema, NomeArquivoTraceErro));
        // Any one failure raises: the open, a negative byte count from write, or the flush.
        if (!trace.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || trace.write(mensagem.toUtf8()) < 0 || !trace.flush())
            throw Error(QStringLiteral("Não foi possível gravar o arquivo ") + trace.fileName()
                        + QStringLiteral(": ") + trace.errorString());
    }
    Dialogs::instance().message(Dialogs::Icon::Error, QStringLiteral("Erro"), mensagem);
}

bool Confirma(const QString &mensagem)
{
    return Dialogs::instance().confirm(QStringLiteral("Confirmação"), mensagem);
}

void Informa(const QString &mensagem, const QString &caption)
{
    Dialogs::instance().message(Dialogs::Icon::Information, caption, mensagem);
}

int ExibeMensagem(const QString &html, const QString &caption, int width, int height,
                  const QString &captionSim, const QString &captionNao, const QString &captionTalvez,
                  int glyphSim, int glyphNao, int glyphTalvez, int layout)
{
    // Size, glyph and layout hints are not passed to the dialog.
    Q_UNUSED(width) Q_UNUSED(height) Q_UNUSED(glyphSim) Q_UNUSED(glyphNao) Q_UNUSED(glyphTalvez)
    Q_UNUSED(layout)
    // Positions are kept so the answer stays 1/2/3; an empty caption means a hidden button.
    const QStringList buttons{captionSim, captionNao.trimmed().isEmpty() ? QString() : captionNao,
                              captionTalvez.trimmed().isEmpty() ? QString() : captionTalvez};
    const int answer = Dialogs::instance().choose(caption, html, buttons);
    // An answer outside 1..3, such as a value the dialog returns when closed without a button,
    // becomes 0.
    return answer >= 1 && answer <= 3 ? answer : 0;
}
