#pragma once

#include <QString>
#include <QStringList>

// The shared routines every window uses: the standard message boxes, small value, text and date
// routines, Brazilian numbers, record stamps, the loaders of the global records and a few file and
// system routines.

// ---- Message boxes (all through the Dialogs seam) -------------------------------------------------

inline const QString NomeArquivoTraceErro = QStringLiteral("a-erro.txt");

// Error box "Erro" with one OK button. In support mode the message is first written, as it is, to
// "a-erro.txt" in PastaSistema (replacing that file).
void MostraErro(const QString &mensagem);
// Question "Confirmação" with Sim/Não, "Não" the default; true only for "Sim".
bool Confirma(const QString &mensagem);
// Information box with the given caption and one OK button.
void Informa(const QString &mensagem, const QString &caption);
// The HTML message box: 1 Sim, 2 Não, 3 Talvez, 0 closed otherwise. A Não or Talvez caption that is
// empty (or only blanks) hides that button; Sim is always shown. Width, height, glyphs and layout
// are presentation hints of the box.
int ExibeMensagem(const QString &html, const QString &caption = QString(), int width = 0, int height = 0,
                  const QString &captionSim = QStringLiteral("Sim"),
                  const QString &captionNao = QStringLiteral("Não"),
                  const QString &captionTalvez = QString(), int glyphSim = 0, int glyphNao = 1,
                  int glyphTalvez = 3, int layout = 1);
