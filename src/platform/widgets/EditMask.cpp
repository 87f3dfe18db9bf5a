#include "platform/widgets/EditMask.h"

#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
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

class CursorNoInicio : public QObject
{
public:
    explicit CursorNoInicio(QLineEdit *edit) : QObject(edit), m_edit(edit) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_edit || m_edit->inputMask().isEmpty())
            return false;
        // End stops at the first free position after what was typed (else the last free one), so
        // the next character typed is taken instead of falling past the mask.
        if (event->type() == QEvent::KeyPress) {
            const auto *tecla = static_cast<QKeyEvent *>(event);
            if (tecla->key() != Qt::Key_End || tecla->modifiers() != Qt::NoModifier)
                return false;
            const QString mascara = m_edit->inputMask();
            const qsizetype sep = mascara.lastIndexOf(u';');
            const QChar branco = sep >= 0 && sep + 1 < mascara.size() ? mascara[sep + 1] : QChar(u' ');
            m_edit->deselect();
            m_edit->setCursorPosition(posicaoFim(mascara, m_edit->displayText(), branco));
            return true;
        }
        if (!semDigitacao(m_edit))
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
                return false;
            if (!m_edit->hasFocus())
                m_edit->setFocus(Qt::MouseFocusReason);
            m_edit->deselect();
            m_edit->setCursorPosition(0);
            return true;   // the click would put the cursor where it landed
        case QEvent::FocusIn:
            // After the editor's own handling, which may select or place the cursor.
            QTimer::singleShot(0, m_edit, [edit = m_edit] {
                if (edit->hasFocus() && semDigitacao(edit)) {
                    edit->deselect();
                    edit->setCursorPosition(0);
                }
            });
            return false;
        default:
            return false;
        }
    }

private:
    QLineEdit *m_edit;
};

} // namespace

void aplicaMascara(QLineEdit *edit, const QString &inputMask)
{
    if (edit->inputMask() != inputMask)
        edit->setInputMask(inputMask);
    static const char *const instalado = "quivarelCursorNoInicio";
    if (!inputMask.isEmpty() && !edit->property(instalado).toBool()) {
        edit->setProperty(instalado, true);
        edit->installEventFilter(new CursorNoInicio(edit));
    }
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
