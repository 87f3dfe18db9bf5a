#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

// An INI settings file with the semantics of the Windows profile functions: sections and keys are
// found without regard to case, values are plain text (no quoting or escaping), booleans are
// "0"/"1", and a missing file, section or key yields the caller's default. Every write goes to disk
// at once (atomically); a file that exists but cannot be read, or cannot be written, raises
// SettingsError instead of being silently ignored.
class IniFile
{
public:
    explicit IniFile(const QString &path);

    const QString &fileName() const { return m_path; }

    QString readString(const QString &section, const QString &key, const QString &def = {}) const;
    int readInteger(const QString &section, const QString &key, int def = 0) const;
    bool readBool(const QString &section, const QString &key, bool def = false) const;
    // Dates in the program's format dd/MM/yyyy (date-times "dd/MM/yyyy HH:mm:ss").
    QDate readDate(const QString &section, const QString &key, const QDate &def = {}) const;
    QDateTime readDateTime(const QString &section, const QString &key, const QDateTime &def = {}) const;

    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);
    void writeDate(const QString &section, const QString &key, const QDate &value);
    void writeDateTime(const QString &section, const QString &key, const QDateTime &value);

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    QStringList sections() const;
    QStringList keys(const QString &section) const;
    void deleteKey(const QString &section, const QString &key);
    void eraseSection(const QString &section);

private:
    struct Entry { QString key; QString value; };
    struct Section { QString name; QVector<Entry> entries; };

    void load();
    void save() const;
    const Section *findSection(const QString &name) const;
    Section *findSection(const QString &name);
    const Entry *findEntry(const QString &section, const QString &key) const;

    QString m_path;
    QVector<Section> m_sections;
};
