#include "platform/settings/IniFile.h"

#include "platform/Errors.h"
#include "platform/Paths.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
const QString kDateFormat = QStringLiteral("dd/MM/yyyy");
const QString kDateTimeFormat = QStringLiteral("dd/MM/yyyy HH:mm:ss");

bool sameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Another program (or a second copy of this one) may write the same file at the same moment. Every
// read-modify-write holds the lock file beside it, so no writer saves a copy read before another's
// write. A lock left by a process that died is taken over.
//
// Writers queue at a second lock, the turn: the one holding it is the next to take the file's lock,
// and it lets the turn go once it has the lock. A writer writing back to back must queue for the turn
// before each write, so one that waits gets the lock at the next release instead of only when its
// look happens to fall between two writes.
class Trava
{
public:
    Trava(const QString &path, int esperaMs)
        : m_vez(path + QStringLiteral(".vez")), m_lock(path + QStringLiteral(".lock"))
    {
        // A first start may find no configuration folder yet.
        if (!Paths::criaPastaPrivada(QFileInfo(path).absolutePath()))
            throw SettingsError(QStringLiteral("Não foi possível criar a pasta do arquivo de configuração %1.")
                                    .arg(path));
        const QDeadlineTimer prazo(esperaMs);
        QLockFile *falhou = &m_vez;
        if (toma(m_vez, prazo)) {
            falhou = toma(m_lock, prazo) ? nullptr : &m_lock;
            m_vez.unlock();
        }
        if (!falhou)
            return;
        if (falhou->error() == QLockFile::LockFailedError)
            throw SettingsBusyError(QStringLiteral("O arquivo de configuração %1 está em uso por outro programa. "
                                                   "Tente novamente.")
                                        .arg(path));
        throw SettingsError(QStringLiteral("Não foi possível gravar o arquivo de configuração %1: não foi possível "
                                           "criar a trava %2.")
                                .arg(path, path + QStringLiteral(".lock")));
    }

private:
    // Looks again every few milliseconds until the deadline (QLockFile's own wait doubles its pause
    // up to seconds, and a pause that long mostly falls inside another holder's next write).
    static bool toma(QLockFile &lock, const QDeadlineTimer &prazo)
    {
        while (!lock.tryLock(0)) {
            if (lock.error() != QLockFile::LockFailedError || prazo.hasExpired())
                return false;
            QThread::msleep(kPausaMs);
        }
        return true;
    }

    static constexpr int kPausaMs = 5;
    QLockFile m_vez;
    QLockFile m_lock;
};
} // namespace

IniFile::IniFile(const QString &path) : m_path(path)
{
    load();
}

IniFile::Line IniFile::parse(const QByteArray &raw, const QString &section)
{
    Line line{raw, {}, section, false, {}, {}};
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

void IniFile::load() const
{
    m_lines.clear();
    // Opened, never asked whether it exists: a writer renames each new version over the old one,
    // and an open file is always one whole version. Only a file that is not there reads as empty.
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int erro = errno;
        if (erro == ENOENT)
            return;
        throw SettingsError(QStringLiteral("Não foi possível ler o arquivo de configuração %1: %2")
                                .arg(m_path, QString::fromLocal8Bit(strerror(erro))));
    }
    QFile file;
    QByteArray text;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw SettingsError(QStringLiteral("Não foi possível ler o arquivo de configuração %1: %2")
                                .arg(m_path, file.errorString()));
    }
    text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw SettingsError(QStringLiteral("Não foi possível ler o arquivo de configuração %1: %2")
                                .arg(m_path, file.errorString()));
    QString section;   // null: before the first header
    qsizetype inicio = 0;
    while (inicio < text.size()) {
        qsizetype fim = inicio;
        while (fim < text.size() && text[fim] != '\n' && text[fim] != '\r')
            ++fim;
        const qsizetype tamFim = fim == text.size() ? 0 : (text.mid(fim, 2) == "\r\n" ? 2 : 1);
        Line line = parse(text.mid(inicio, fim - inicio), section);
        line.fim = text.mid(fim, tamFim);
        if (line.header)
            section = line.section;
        m_lines.append(line);
        inicio = fim + tamFim;
    }
}

QByteArray IniFile::fimApos(qsizetype i) const
{
    if (i >= 0 && i < m_lines.size() && !m_lines[i].fim.isEmpty())
        return m_lines[i].fim;
    for (const Line &l : m_lines)
        if (!l.fim.isEmpty())
            return l.fim;
    return QByteArrayLiteral("\n");
}

void IniFile::insere(qsizetype i, const QByteArray &raw)
{
    Line line = parse(raw, i > 0 ? m_lines[i - 1].section : QString());
    line.fim = fimApos(i - 1);
    m_lines.insert(i, line);
}

void IniFile::save() const
{
    QByteArray text;
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        text += m_lines[i].raw + fimApos(i);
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
    load();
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
    altera([&] {
        const qsizetype i = findKey(section, key);
        if (i >= 0) {
            Line &l = m_lines[i];   // that line only, its key spelt as it was
            l.value = clean.trimmed();
            l.raw = (l.key + u'=' + clean).toUtf8();
            return true;
        }
        qsizetype fim = sectionEnd(section);
        if (fim < 0) {
            if (!m_lines.isEmpty() && !m_lines.last().raw.trimmed().isEmpty())
                insere(m_lines.size(), {});
            insere(m_lines.size(), (u'[' + section + u']').toUtf8());
            fim = m_lines.size();
        }
        insere(fim, (key + u'=' + clean).toUtf8());
        return true;
    });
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

bool IniFile::sectionExists(const QString &section) const
{
    load();
    return sectionEnd(section) >= 0;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    load();
    return findKey(section, key) >= 0;
}

QStringList IniFile::sections() const
{
    load();
    QStringList names;
    for (const Line &l : m_lines)
        if (l.header && !names.contains(l.section, Qt::CaseInsensitive))
            names << l.section;
    return names;
}

QStringList IniFile::keys(const QString &section) const
{
    load();
    QStringList names;
    for (const Line &l : m_lines)
        if (!l.header && !l.key.isEmpty() && sameName(l.section, section)
            && !names.contains(l.key, Qt::CaseInsensitive))
            names << l.key;
    return names;
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    altera([&] {
        const qsizetype i = findKey(section, key);
        if (i < 0)
            return false;
        m_lines.remove(i);
        return true;
    });
}

void IniFile::eraseSection(const QString &section)
{
    altera([&] {
        return m_lines.removeIf([&](const Line &l) { return !l.section.isNull() && sameName(l.section, section); })
               > 0;
    });
}

void IniFile::altera(const std::function<bool()> &mudanca)
{
    Trava trava(m_path, m_esperaTravaMs);
    load();
    if (mudanca())
        save();
}
