/*
 * Gives one test its own data and config folders inside a QTemporaryDir, by pointing QUIVAREL_HOME
 * and XDG_CONFIG_HOME there. The constructor resets the program's globals and sets
 * Sistema.PastaSistema to the home folder. The destructor resets the globals and the Clock and
 * puts the variables back. The temporary folder is removed afterwards, when m_dir is destroyed.
 */
#include "testsupport/TempPastaSistema.h"

#include "frame/global.h"
#include "platform/Clock.h"

#include <QDir>
#include <QFileInfo>

// qgetenv returns a null QByteArray for an unset variable, which lets the destructor unset it
// rather than set it to an empty value.
TempPastaSistema::TempPastaSistema()
    : m_oldHome(qgetenv("QUIVAREL_HOME")), m_oldConfig(qgetenv("XDG_CONFIG_HOME"))
{
    QDir(m_dir.path()).mkpath(QStringLiteral("home"));
    QDir(m_dir.path()).mkpath(QStringLiteral("config"));
    qputenv("QUIVAREL_HOME", QFile::encodeName(m_dir.path() + QStringLiteral("/home")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path() + QStringLiteral("/config")));
    // The globals are reset before PastaSistema is assigned, so the folder set here is the last
    // value written.
    RestauraGlobaisPadrao();
    Sistema.PastaSistema = path();
}

TempPastaSistema::~TempPastaSistema()
{
    RestauraGlobaisPadrao();
    Clock::reset();
    if (m_oldHome.isNull())
        qunsetenv("QUIVAREL_HOME");
    else
        qputenv("QUIVAREL_HOME", m_oldHome);
    // A variable that was unset before the test is unset again, not left holding the temporary
    // path.
    if (m_oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
}

QString TempPastaSistema::path() const { return m_dir.path() + QStringLiteral("/home/"); }
QString TempPastaSistema::file(const QString &name) const { return path() + name; }
QString TempPastaSistema::configPath() const { return m_dir.path() + QStringLiteral("/config/"); }

bool TempPastaSistema::soDoUsuario(const QString &path)
{
    const QFileDevice::Permissions outros = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                           | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // A missing path answers false. Any group or other permission bit also makes it false, so mode
    // 0600 passes and 0640 does not.
    return QFileInfo::exists(path) && !(QFile::permissions(path) & outros);
}
