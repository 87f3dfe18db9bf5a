#include "platform/widgets/EditMask.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

namespace {
// Characters with a meaning in a Qt input mask: written as literals they need a backslash.
bool isQtMaskChar(QChar c)
{
    return QStringLiteral("AaNnXx90Dd#HhBb><!\\[]{}").contains(c);
}
// Nothing typed yet: the text is what the mask alone shows (its separators and fixed characters,
// such as the leading "1" of a registration number).
bool semDigitacao(const QLineEdit *edit)
{
    static QHash<QString, QString> vazios;
    const QString mascara = edit->inputMask();
    auto it = vazios.constFind(mascara);
    if (it == vazios.cend()) {
        QLineEdit vazio;
        vazio.setInputMask(mascara);
        it = vazios.insert(mascara, vazio.text());
    }
    return edit->text() == *it;
}

// The positions of a Qt input mask that take a character (its literals and case switches excluded).
QVector<bool> posicoesLivres(const QString &inputMask)
{
    QString corpo = inputMask;
    const qsizetype fim = corpo.lastIndexOf(u';');
    if (fim >= 0)
        corpo.truncate(fim);
    QVector<bool> livres;
    for (qsizetype i = 0; i < corpo.size(); ++i) {
        const QChar c = corpo[i];
        if (c == u'\\') {
            ++i;
            livres << false;
        } else if (c == u'>' || c == u'<' || c == u'!') {
            continue;
        } else {
            livres << QStringLiteral("AaNnXx90Dd#HhBb").contains(c);
        }
    }
    return livres;
}

} // namespace

int posicaoFim(const QString &inputMask, const QString &displayText, QChar branco)
{
    const QVector<bool> livres = posicoesLivres(inputMask);
    const int n = int(qMin(livres.size(), displayText.size()));
    int ultimaPreenchida = -1;
    for (int i = 0; i < n; ++i)
        if (livres[i] && displayText[i] != branco)
            ultimaPreenchida = i;
    for (int i = ultimaPreenchida + 1; i < n; ++i)
        if (livres[i])
            return i;
    for (int i = n - 1; i >= 0; --i)
        if (livres[i] && displayText[i] == branco)
            return i;
    return int(displayText.size());
}

namespace {

// The blank character of a Qt input mask: the one after its last ";", else a blank.
QChar brancoDe(const QString &mascara)
{
    const qsizetype sep = mascara.lastIndexOf(u';');
    return sep >= 0 && sep + 1 < mascara.size() ? mascara[sep + 1] : QChar(u' ');
}

// The text the user left in an editor by the last edit of his own. An editor showing anything
// else, and more than its mask, holds a value the program put there: a preset.
const char *const TextoDoUsuario = "quivarel_textoDoUsuario";
const char *const Acompanhado = "quivarel_acompanhado";

void acompanha(QLineEdit *edit)
{
    if (edit->property(Acompanhado).toBool())
        return;
    edit->setProperty(Acompanhado, true);
    QObject::connect(edit, &QLineEdit::textEdited, edit,
                     [edit](const QString &texto) { edit->setProperty(TextoDoUsuario, texto); });
}

bool mostraPreset(const QLineEdit *edit)
{
    const QVariant doUsuario = edit->property(TextoDoUsuario);
    return !semDigitacao(edit) && (!doUsuario.isValid() || doUsuario.toString() != edit->text());
}

// Whether the mask takes `texto` typed at its first position.
bool aceitaNoInicio(const QString &mascara, const QString &texto)
{
    QLineEdit prova;
    prova.setInputMask(mascara);
    const QString vazio = prova.text();
    prova.setCursorPosition(0);
    prova.insert(texto);
    return prova.text() != vazio;
}

// One filter for the whole application: every line edit with an input mask, whoever set the mask.
class CursorNoInicio : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type tipo = event->type();
        if (tipo != QEvent::KeyPress && tipo != QEvent::MouseButtonPress && tipo != QEvent::MouseButtonDblClick
            && tipo != QEvent::FocusIn)
            return false;
        auto *edit = qobject_cast<QLineEdit *>(watched);
        if (!edit || edit->inputMask().isEmpty() || edit->isReadOnly() || !edit->isEnabled())
            return false;
        acompanha(edit);
        if (tipo == QEvent::KeyPress)
            return tecla(edit, *static_cast<QKeyEvent *>(event));
        if (!semDigitacao(edit)) {
            if (tipo == QEvent::MouseButtonPress)
                return clique(edit, *static_cast<QMouseEvent *>(event));
            return false;
        }
        if (tipo == QEvent::FocusIn) {
            // After the editor's own handling, which may select or place the cursor.
            QTimer::singleShot(0, edit, [edit] {
                if (edit->hasFocus() && semDigitacao(edit)) {
                    edit->deselect();
                    edit->setCursorPosition(0);
                }
            });
            return false;
        }
        if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return false;
        if (!edit->hasFocus())
            edit->setFocus(Qt::MouseFocusReason);
        edit->deselect();
        edit->setCursorPosition(0);
        return true;   // the click would put the cursor where it landed
    }

private:
    // End stops at the first free position after what was typed (else the last free one), so the
    // next character typed is taken instead of falling past the mask. A character typed where the
    // next one is taken after a preset (or past it) replaces the preset instead of trailing it.
    static bool tecla(QLineEdit *edit, const QKeyEvent &tecla)
    {
        const QString mascara = edit->inputMask();
        if (tecla.key() == Qt::Key_End && tecla.modifiers() == Qt::NoModifier) {
            edit->deselect();
            edit->setCursorPosition(posicaoFim(mascara, edit->displayText(), brancoDe(mascara)));
            return true;
        }
        const QString texto = tecla.text();
        if (texto.isEmpty() || !texto[0].isPrint()
            || (tecla.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            || edit->hasSelectedText() || !mostraPreset(edit)
            || edit->cursorPosition() < posicaoFim(mascara, edit->displayText(), brancoDe(mascara))
            || !aceitaNoInicio(mascara, texto))
            return false;
        edit->selectAll(); // the editor then types the character in place of the whole selection
        return false;
    }

    // A click past what was typed puts the cursor where the next character is taken.
    static bool clique(QLineEdit *edit, const QMouseEvent &clique)
    {
        if (clique.button() != Qt::LeftButton || clique.modifiers() != Qt::NoModifier)
            return false;
        const QString mascara = edit->inputMask();
        const int fim = posicaoFim(mascara, edit->displayText(), brancoDe(mascara));
        if (edit->cursorPositionAt(clique.position().toPoint()) <= fim)
            return false;
        if (!edit->hasFocus())
            edit->setFocus(Qt::MouseFocusReason);
        edit->deselect();
        edit->setCursorPosition(fim);
        return true;
    }
};

} // namespace

void instalaEditoresMascarados()
{
    static QPointer<CursorNoInicio> filtro;
    if (filtro || !QCoreApplication::instance())
        return;
    filtro = new CursorNoInicio(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filtro);
}

void aplicaMascara(QLineEdit *edit, const QString &inputMask)
{
    if (edit->inputMask() != inputMask)
        edit->setInputMask(inputMask);
    instalaEditoresMascarados();
}

EditMask translateEditMask(const QString &mask)
{
    EditMask out;
    if (mask.isEmpty())
        return out;

    // The two trailing fields, when present: save-literals flag and blank character.
    QString body = mask;
    const auto lastSeparator = [](const QString &s) {
        for (qsizetype i = s.size() - 1; i >= 0; --i)
            if (s[i] == u';' && (i == 0 || s[i - 1] != u'\\'))
                return i;
        return qsizetype(-1);
    };
    qsizetype sep = lastSeparator(body);
    if (sep >= 0) {
        const QString tail = body.mid(sep + 1);
        body.truncate(sep);
        const qsizetype sep2 = lastSeparator(body);
        if (sep2 >= 0) {
            // "mask;flag;blank"
            out.blank = tail.isEmpty() ? QChar(u'_') : tail[0];
            out.saveLiterals = body.mid(sep2 + 1) != QStringLiteral("0");
            body.truncate(sep2);
        } else {
            // "mask;flag"
            out.saveLiterals = tail != QStringLiteral("0");
        }
    }

    QString qt;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        auto literal = [&](QChar l) {
            if (isQtMaskChar(l))
                qt += u'\\';
            qt += l;
            out.layout += l;
        };
        auto editable = [&](QChar q) {
            qt += q;
            out.layout += QChar(0);
        };
        switch (c.unicode()) {
        case '!':
            break;   // leading blanks: no equivalent, the text is the same
        case '<':
            if (i + 1 < body.size() && body[i + 1] == u'>') {
                qt += u'!';
                ++i;
            } else {
                qt += u'<';
            }
            break;
        case '>':
            qt += u'>';
            break;
        case '\\':
            if (i + 1 < body.size())
                literal(body[++i]);
            break;
        case 'L': editable(u'A'); break;
        case 'l': editable(u'a'); break;
        case 'A': editable(u'N'); break;
        case 'a': editable(u'n'); break;
        case 'C': editable(u'X'); break;
        case 'c': editable(u'x'); break;
        case '0': editable(u'9'); break;
        case '9': editable(u'0'); break;
        case '#': editable(u'#'); break;
        case '_': literal(u' '); break;
        default: literal(c); break;
        }
    }
    out.inputMask = qt + u';' + out.blank;
    return out;
}

QString EditMask::fieldText(const QString &displayText) const
{
    if (isEmpty())
        return displayText;
    QString out;
    bool typed = false;
    for (qsizetype i = 0; i < layout.size(); ++i) {
        const QChar shown = i < displayText.size() ? displayText[i] : blank;
        if (layout[i].isNull()) {
            const bool isBlank = shown == blank || shown == u' ';
            typed = typed || !isBlank;
            out += isBlank ? QChar(u' ') : shown;
        } else if (saveLiterals) {
            out += layout[i];
        }
    }
    if (!typed)
        return {};
    while (out.endsWith(u' '))
        out.chop(1);
    return out;
}
