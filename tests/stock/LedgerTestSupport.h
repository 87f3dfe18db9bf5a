#pragma once

#include "platform/db/Database.h"
#include "stock/LedgerDates.h"
#include "testsupport/Digitacao.h"

#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>
#include <QSqlRecord>
#include <QStringList>

// The ledger as sorted lines "product|BATCH|yyyy-mm|balance", batches upper case as the ledger
// stores them, in the spelling the database takes as equal ("LOTÉ9" and "LOTE9" show alike).
inline QStringList ledgerLines(Database &db)
{
    QStringList out;
    QSqlQuery q = db.exec(QStringLiteral("SELECT SEQ_PRODUTO, NUM_LOTE, NUM_ANO, NUM_MES, QTD_ESTOQUE FROM ESTOQUE"));
    while (q.next())
        out << QStringLiteral("%1|%2|%3-%4|%5")
                   .arg(q.value(0).toInt())
                   .arg(ledger::batchText(ledger::batchKey(q.value(1).toString())))
                   .arg(q.value(2).toInt(), 4, 10, QLatin1Char('0'))
                   .arg(q.value(3).toInt(), 2, 10, QLatin1Char('0'))
                   .arg(q.value(4).toLongLong());
    out.sort();
    return out;
}

// Every row of the movement tables and of the ledger, to tell that a failed unit changed nothing.
inline QStringList booksDump(Database &db)
{
    QStringList out;
    for (const char *table : {"NOTA_FISCAL", "NOTA_FISCAL_ITEM", "SAIDA_PRODUTO_PERDA", "INVENTARIO", "ESTOQUE"}) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(table)));
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString();
            out << QLatin1String(table) + u':' + values.join(u'|');
        }
    }
    out.sort();
    return out;
}

// Types `texto` into an editor as a user would, over what it held; what the editor kept.
inline QString digita(QLineEdit *editor, const QString &texto)
{
    editor->setFocus();
    editor->selectAll();
    editor->del();   // an edit, as the user's: the field follows
    QTest::keyClicks(editor, texto);
    return editor->text();
}
