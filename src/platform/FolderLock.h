#pragma once

#include <QString>
#include <memory>

// A data folder held by one program at a time: a lock on a file in the folder, held while the
// object lives. The system drops it when the process ends, however it ends (a killed program never
// blocks the next start). It is the process's own: a second hold taken by the same process (two
// main windows in one test) succeeds, and the lock goes when the last hold is released.
class FolderLock
{
public:
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    enum class Result { Held, InUse, Failed };
    // Takes the lock of `file` (created, readable by the user only, when missing). InUse when
    // another process holds it; Failed (`error` says why) when the file cannot be opened. A file
    // system that keeps no locks gives a hold that excludes no one.
    static Result take(const QString &file, std::unique_ptr<FolderLock> &hold, QString *error = nullptr);

private:
    explicit FolderLock(QString key) : m_key(std::move(key)) {}
    QString m_key;
};
