#pragma once

// The scratch data folder of a benchmark over the generated establishment: the folder named by the
// first argument (a temporary one otherwise), "--small" for a tenth of the data, and a freshly
// installed database open as the current connection.

#include "LedgerGenerator.h"

#include "maintenance/Esquema.h"
#include "frame/global.h"
#include "platform/db/Database.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

struct BenchDatabase
{
    QTemporaryDir temp;
    LedgerGeneratorSize size;
    std::unique_ptr<Database> db;
    QString path;   // the database file

    explicit BenchDatabase(QStringList args)
    {
        const bool small = args.removeAll(QStringLiteral("--small")) > 0;
        const QString folder = args.isEmpty() ? temp.path() : args.first();
        QDir().mkpath(folder);
        qputenv("QUIVAREL_HOME", QFile::encodeName(folder));
        Sistema.PastaSistema = QDir(folder).absolutePath() + u'/';
        path = Sistema.PastaSistema + QStringLiteral("quivarel.dat");
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(path + QLatin1String(suffix));
        if (small) {
            size.products = 200;
            size.batches = 2000;
            size.people = 20000;
        }
        Esquema::criaBancoInstalado(path);
        db = Database::open(path);
        Database::setCurrent(db.get());
    }
};
