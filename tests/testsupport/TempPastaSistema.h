#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A temporary data folder for one test: sets QUIVAREL_HOME and XDG_CONFIG_HOME to fresh folders,
// resets the global records and points Sistema.PastaSistema at it. Restores the environment and
// the globals when it goes.
class TempPastaSistema
{
public:
    TempPastaSistema();
    ~TempPastaSistema();

    // The data folder with a trailing "/".
    QString path() const;
    QString file(const QString &name) const;
    // The folder that stands for $XDG_CONFIG_HOME.
    QString configPath() const;
    // True when no one but the user may read, write or enter `path`.
    static bool soDoUsuario(const QString &path);

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
    QByteArray m_oldConfig;
};
