#pragma once

#include <QString>
#include <memory>

// A data folder held by one program at a time: a lock on the folder itself (its directory), held
// while the object lives. A file in the folder cannot be trusted with it: removed, or another file
// renamed over it, the lock goes with the old file and a second copy takes the new one; the folder
// cannot be swapped under the program that way. The system drops the lock when the process ends,
// however it ends (a killed program never blocks the next start). It is the process's own: a second
// hold taken by the same process (two main windows in one test) succeeds, and the lock goes when the
// last hold is released. Where the file system cannot lock a folder (some network shares), the
// lock of `arquivoReserva` (created, readable by the user only) stands in for it.
class FolderLock
{
public:
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    enum class Result { Held, InUse, Failed };
    // Takes the lock of `pasta`. InUse when another process holds it; Failed (`error` says why, in
    // Portuguese, naming what could not be locked) when the folder (or the stand-in file) cannot be
    // opened. A file system that keeps no locks at all gives a hold that excludes no one.
    static Result take(const QString &pasta, const QString &arquivoReserva, std::unique_ptr<FolderLock> &hold,
                       QString *error = nullptr);

private:
    explicit FolderLock(QString key) : m_key(std::move(key)) {}
    QString m_key;
};
