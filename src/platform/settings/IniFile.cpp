#include "platform/settings/IniFile.h"

#include "platform/Errors.h"
#include "platform/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
const QString kDateFormat = QStringLiteral("dd/MM/yyyy");
const QString kDateTimeFormat = QStringLiteral("dd/MM/yyyy HH:mm:ss");

bool sameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }
} // namespace

IniFile::IniFile(const QString &path) : m_path(path)
{
    load();
}

IniFile::Line IniFile::parse(const QByteArray &raw, const QString &section)
{
    Line line{raw, section, false, {}, {}};
    const QString t = QString::fromUtf8(raw).trimmed();
    if (t.startsWith(u'[') && t.endsWith(u']')) {
        line.header = true;
        line.section = t.mid(1, t.size() - 2).trimmed();
        return line;
    }
    const qsizetype eq = t.indexOf(u'=');
    if (section.isNull() || t.startsWith(u';') || eq <= 0)
        return line;
    line.key = t.left(eq).trimmed();
    line.value = t.mid(eq + 1).trimmed();
    return line;
}

void IniFile::load()
{
    m_lines.clear();
    QFile file(m_path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw SettingsError(QStringLiteral("Não foi possível ler o arquivo de configuração %1: %2")
                                .arg(m_path, file.errorString()));
    QByteArray text = file.readAll();
    m_crlf = text.contains("\r\n");
    if (text.endsWith('\n'))
        text.chop(1);
    if (text.isEmpty())
        return;
    QString section;   // null: before the first header
    for (QByteArray raw : text.split('\n')) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        const Line line = parse(raw, section);
        if (line.header)
            section = line.section;
        m_lines.append(line);
    }
}

void IniFile::save() const
{
    QByteArray text;
    const QByteArray fim = m_crlf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
    for (const Line &l : m_lines)
        text += l.raw + fim;
    // A first start may find no configuration folder yet.
    if (!Paths::criaPastaPrivada(QFileInfo(m_path).absolutePath()))
        throw SettingsError(QStringLiteral("Não foi possível criar a pasta do arquivo de configuração %1.")
                                .arg(m_path));
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(text) < 0 || !file.commit())
        throw SettingsError(QStringLiteral("Não foi possível gravar o arquivo de configuração %1: %2")
                                .arg(m_path, file.errorString()));
}

qsizetype IniFile::findKey(const QString &section, const QString &key) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const Line &l = m_lines[i];
        if (!l.header && !l.key.isEmpty() && sameName(l.section, section) && sameName(l.key, key))
            return i;
    }
    return -1;
}

qsizetype IniFile::sectionEnd(const QString &section) const
{
    qsizetype i = 0;
    while (i < m_lines.size() && !(m_lines[i].header && sameName(m_lines[i].section, section)))
        ++i;
    if (i == m_lines.size())
        return -1;
    qsizetype fim = ++i;
    for (; i < m_lines.size() && !m_lines[i].header; ++i)
        if (!m_lines[i].raw.trimmed().isEmpty())
            fim = i + 1;
    return fim;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const qsizetype i = findKey(section, key);
    return i < 0 ? def : m_lines[i].value;
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    bool ok = false;
    const int v = readString(section, key).toInt(&ok);
    return ok ? v : def;
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    return readInteger(section, key, def ? 1 : 0) != 0;
}

QDate IniFile::readDate(const QString &section, const QString &key, const QDate &def) const
{
    const QDate d = QDate::fromString(readString(section, key).left(10), kDateFormat);
    return d.isValid() ? d : def;
}

QDateTime IniFile::readDateTime(const QString &section, const QString &key, const QDateTime &def) const
{
    const QString text = readString(section, key);
    QDateTime d = QDateTime::fromString(text, kDateTimeFormat);
    if (!d.isValid()) {
        const QDate date = QDate::fromString(text.left(10), kDateFormat);
        if (date.isValid())
            d = date.startOfDay();
    }
    return d.isValid() ? d : def;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    QString clean = value;
    clean.replace(u'\n', u' ').replace(u'\r', u' ');
    const qsizetype i = findKey(section, key);
    if (i >= 0) {
        Line &l = m_lines[i];   // that line only, its key spelt as it was
        l.value = clean.trimmed();
        l.raw = (l.key + u'=' + clean).toUtf8();
    } else {
        qsizetype fim = sectionEnd(section);
        if (fim < 0) {
            if (!m_lines.isEmpty() && !m_lines.last().raw.trimmed().isEmpty())
                m_lines.append(parse({}, m_lines.last().section));
            m_lines.append(parse((u'[' + section + u']').toUtf8(), QString()));
            fim = m_lines.size();
        }
        m_lines.insert(fim, parse((key + u'=' + clean).toUtf8(), m_lines[fim - 1].section));
    }
    save();
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::writeDate(const QString &section, const QString &key, const QDate &value)
{
    writeString(section, key, value.isValid() ? value.toString(kDateFormat) : QString());
}

void IniFile::writeDateTime(const QString &section, const QString &key, const QDateTime &value)
{
    writeString(section, key, value.isValid() ? value.toString(kDateTimeFormat) : QString());
}

bool IniFile::sectionExists(const QString &section) const { return sectionEnd(section) >= 0; }

bool IniFile::valueExists(const QString &section, const QString &key) const { return findKey(section, key) >= 0; }

QStringList IniFile::sections() const
{
    QStringList names;
    for (const Line &l : m_lines)
        if (l.header && !names.contains(l.section, Qt::CaseInsensitive))
            names << l.section;
    return names;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList names;
    for (const Line &l : m_lines)
        if (!l.header && !l.key.isEmpty() && sameName(l.section, section)
            && !names.contains(l.key, Qt::CaseInsensitive))
            names << l.key;
    return names;
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    const qsizetype i = findKey(section, key);
    if (i < 0)
        return;
    m_lines.remove(i);
    save();
}

void IniFile::eraseSection(const QString &section)
{
    if (!sectionExists(section))
        return;
    m_lines.removeIf([&](const Line &l) { return !l.section.isNull() && sameName(l.section, section); });
    save();
}
