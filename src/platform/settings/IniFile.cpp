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

void IniFile::load()
{
    m_sections.clear();
    QFile file(m_path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw SettingsError(QStringLiteral("Não foi possível ler o arquivo de configuração %1: %2")
                                .arg(m_path, file.errorString()));
    const QString text = QString::fromUtf8(file.readAll());
    Section *current = nullptr;
    const QStringList lines = text.split(u'\n');
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            current = findSection(name);
            if (!current) {
                m_sections.append(Section{name, {}});
                current = &m_sections.last();
            }
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (!current || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        bool found = false;
        for (const Entry &e : current->entries)
            found = found || sameName(e.key, key);
        if (!found) // the first occurrence of a key wins, as with the profile functions
            current->entries.append(Entry{key, value});
    }
}

void IniFile::save() const
{
    QString text;
    for (const Section &s : m_sections) {
        text += u'[' + s.name + QStringLiteral("]\n");
        for (const Entry &e : s.entries)
            text += e.key + u'=' + e.value + u'\n';
        text += u'\n';
    }
    // A first start may find no configuration folder yet.
    if (!Paths::criaPastaPrivada(QFileInfo(m_path).absolutePath()))
        throw SettingsError(QStringLiteral("Não foi possível criar a pasta do arquivo de configuração %1.")
                                .arg(m_path));
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        throw SettingsError(QStringLiteral("Não foi possível gravar o arquivo de configuração %1: %2")
                                .arg(m_path, file.errorString()));
}

const IniFile::Section *IniFile::findSection(const QString &name) const
{
    for (const Section &s : m_sections)
        if (sameName(s.name, name))
            return &s;
    return nullptr;
}

IniFile::Section *IniFile::findSection(const QString &name)
{
    return const_cast<Section *>(std::as_const(*this).findSection(name));
}

const IniFile::Entry *IniFile::findEntry(const QString &section, const QString &key) const
{
    const Section *s = findSection(section);
    if (!s)
        return nullptr;
    for (const Entry &e : s->entries)
        if (sameName(e.key, key))
            return &e;
    return nullptr;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const Entry *e = findEntry(section, key);
    return e ? e->value : def;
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
    Section *s = findSection(section);
    if (!s) {
        m_sections.append(Section{section, {}});
        s = &m_sections.last();
    }
    QString clean = value;
    clean.replace(u'\n', u' ').replace(u'\r', u' ');
    bool found = false;
    for (Entry &e : s->entries)
        if (sameName(e.key, key)) {
            e.value = clean;
            found = true;
        }
    if (!found)
        s->entries.append(Entry{key, clean});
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

bool IniFile::sectionExists(const QString &section) const { return findSection(section) != nullptr; }

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    return findEntry(section, key) != nullptr;
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (const Section &s : m_sections)
        names << s.name;
    return names;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList names;
    if (const Section *s = findSection(section))
        for (const Entry &e : s->entries)
            names << e.key;
    return names;
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    Section *s = findSection(section);
    if (!s)
        return;
    s->entries.removeIf([&](const Entry &e) { return sameName(e.key, key); });
    save();
}

void IniFile::eraseSection(const QString &section)
{
    m_sections.removeIf([&](const Section &s) { return sameName(s.name, section); });
    save();
}
