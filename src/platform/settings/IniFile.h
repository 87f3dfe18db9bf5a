#pragma once

#include "platform/Errors.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// Raised by a write when another program kept the file's lock for longer than the write would
// wait: nothing is wrong with the file, and the write may be tried again.
class SettingsBusyError : public SettingsError
{
public:
    using SettingsError::SettingsError;
};

// An INI settings file with the semantics of the Windows profile functions: sections and keys are
// found without regard to case, values are plain text (no quoting or escaping), booleans are
// "0"/"1", and a missing file, section or key yields the caller's default. Any number of holders,
// in any number of processes, may share one file: every read and every write starts from the file
// as it is on disk now, and a write goes to disk at once (atomically, readable by the user only,
// creating missing folders) changing the line of its key only, so a holder never writes back what
// another one wrote meanwhile. A write holds the lock file "<file>.lock" beside it from its reading
// to its saving, so two processes never interleave (writers waiting for it take their turns through
// "<file>.vez"), and a file is read by opening it, so one that another writer is replacing is never
// taken as missing. Lines may end in LF, CR LF or a lone CR; each line is written back with its own
// ending. A file that exists but cannot be read, or cannot be written, raises SettingsError instead
// of being silently ignored.
class IniFile
{
public:
    explicit IniFile(const QString &path);

    const QString &fileName() const { return m_path; }

    // How long a write waits for the lock another holder keeps before it raises SettingsBusyError.
    // The default is far longer than any write takes: only a holder stuck with the lock reaches it.
    void setLockWait(int ms) { m_esperaTravaMs = ms; }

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
    // The file is read as its lines, so that a write changes the line of its key only: comments,
    // lines the reader does not understand and repeated keys stay as they were.
    struct Line
    {
        QByteArray raw;    // as read, so a line nobody wrote is saved byte for byte
        QByteArray fim;    // its own line ending ("\n", "\r\n" or "\r"; empty on an unended last line)
        QString section;   // the section the line belongs to (for a header, its own name)
        bool header = false;
        QString key;       // empty unless "key=value" inside a section
        QString value;
    };

    // Reads the file as it is on disk now into m_lines (the lines of the last read).
    void load() const;
    void save() const;
    // The one read-modify-write of the file: holds its lock, reads it as it is now, lets `mudanca`
    // change m_lines and saves them when it says it changed something.
    void altera(const std::function<bool()> &mudanca);
    static Line parse(const QByteArray &raw, const QString &section);
    // The ending a new line takes after line i: that line's own, else the file's first, else LF.
    QByteArray fimApos(qsizetype i) const;
    // Inserts the line raw at index i, in the section and with the ending of the line before it.
    void insere(qsizetype i, const QByteArray &raw);
    // Index of the line that gives the key's value (the first one), or -1.
    qsizetype findKey(const QString &section, const QString &key) const;
    // Index after the last non-blank line of the section's first occurrence, or -1.
    qsizetype sectionEnd(const QString &section) const;

    QString m_path;
    int m_esperaTravaMs = 30000;
    mutable QVector<Line> m_lines;
};
