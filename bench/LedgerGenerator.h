/*
 * Fills an installed database with the books of one establishment: people and products first, then
 * for each batch its first stock (an inventory row or a purchase note), a restock note and one
 * loss, and at the end every sale note in month order, all inside one transaction. run() returns
 * the keys and counts it wrote, which the benchmarks use for their criteria and reports. The
 * random generator is seeded, so the same size and seed give the same sequence of draws. Any
 * failed prepare or exec throws std::runtime_error before the commit is reached.
 */
#pragma once

// Generator of a large establishment's books for the ledger benchmark: ten years of movements of a
// busy pharmacy, written straight into an installed database with prepared statements.

#include "platform/db/Database.h"

#include <QDate>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVector>
#include <stdexcept>

// Sizes of the generated books: months are years times 12, and batches are spread over products in
// turn, so the defaults give each of the 2000 products 10 batches.
struct LedgerGeneratorSize
{
    int years = 10;
    int products = 2000;
    int batches = 20000;
    int people = 200000;
    // Total sale items are batches times salesPerBatch, reserved up front: 20000 × 50 gives one
    // million with the defaults.
    int salesPerBatch = 50;         // sale items per batch, one or two items a sale
};

struct LedgerGeneratorResult
{
    QDate inventoryDate;
    // Counts every NOTA_FISCAL row and also numbers them, because addNote pre-increments it for
    // NUM_NF, so the first note is "1".
    int notes = 0;
    int items = 0;
    int losses = 0;
    int inventoryRows = 0;
    // Includes the establishment row, so it is m_size.people + 1.
    int people = 0;
    QVector<int> products;
    // Indexed by batch number, in step with batchProducts; addItem reads both with the same index.
    QVector<QString> batchNames;    // per batch
    QVector<int> batchProducts;     // per batch
    // Key of the first MED person (index 0); supplier is the key of the first FOR person (index
    // 1).
    int prescriber = 0;
    int supplier = 0;
};

class LedgerGenerator
{
public:
    // With no seed given, the default seed makes every run draw the same numbers.
    LedgerGenerator(Database &db, LedgerGeneratorSize size, quint32 seed = 20150110u)
        : m_db(db), m_size(size), m_rng(seed)
    {
    }

    // Order matters: batches need r.products, and addItem needs batchNames and batchProducts
    // filled for its batch before it runs.
    LedgerGeneratorResult run()
    {
        LedgerGeneratorResult r;
        const QDate first(2015, 1, 1);
        const int months = m_size.years * 12;
        // The same date as the '2015-01-10' literal in every INVENTARIO row's DAT_INCLUSAO.
        r.inventoryDate = QDate(2015, 1, 10);

        // Durability is turned off for the bulk writes and set back to FULL after the commit.
        m_db.exec(QStringLiteral("PRAGMA synchronous = OFF"));
        Transaction tx(m_db);

        QSqlQuery person = prepare("INSERT INTO PESSOA (COD_CATEGORIA_PESSOA, NOM_PESSOA, NUM_CPF_CNPJ, "
                                   "SIT_CANCELADO, DAT_INCLUSAO) VALUES (?, ?, ?, 'N', '2015-01-01')");
        // The establishment row (category EST) carries the inventory date; its key is not kept.
        m_db.exec(QStringLiteral("INSERT INTO PESSOA (COD_CATEGORIA_PESSOA, NOM_PESSOA, NUM_CPF_CNPJ, "
                                 "DAT_INVENTARIO, SIT_DISTRIBUIDOR, SIT_CANCELADO) VALUES "
                                 "('EST', 'Drogaria Grande Ltda', '11222333000181', ?, 'N', 'N')"),
                  {r.inventoryDate});
        QVector<int> prescribers, suppliers, clients;
        for (int i = 0; i < m_size.people; ++i) {
            // Index decides category: multiples of 20 are MED, i % 500 == 1 is FOR (1, 501, ...;
            // never a multiple of 20), the rest CLI. 200000 people give 10000 MED and 400 FOR. At
            // least two people are needed for suppliers to be non-empty.
            const char *cat = i % 20 == 0 ? "MED" : (i % 500 == 1 ? "FOR" : "CLI");
            person.bindValue(0, QLatin1String(cat));
            person.bindValue(1, QStringLiteral("Pessoa %1").arg(i));
            // Eleven-digit number from the index: i = 7 gives "10000000007".
            person.bindValue(2, QStringLiteral("%1").arg(10000000000LL + i, 11, 10, QLatin1Char('0')));
            exec(person);
            // The key of the row just inserted sorts it into the list of its category.
            const int key = person.lastInsertId().toInt();
            (cat[0] == 'M' ? prescribers : cat[0] == 'F' ? suppliers : clients) << key;
        }
        r.people = m_size.people + 1;
        r.prescriber = prescribers.first();
        r.supplier = suppliers.first();

        QSqlQuery product = prepare("INSERT INTO PRODUTO (SEQ_TIPO_PRODUTO, DES_PRODUTO, DES_APRESENTACAO, "
                                    "NUM_REG_MIN_SAUDE, TIP_CLASSE_TERAPEUTICA, COD_UNIDADE_MEDIDA, "
                                    "SIT_CANCELADO, DAT_INCLUSAO) VALUES (1, ?, '10 MG X 30', ?, ?, 1, 'N', "
                                    "'2015-01-01')");
        for (int i = 0; i < m_size.products; ++i) {
            product.bindValue(0, QStringLiteral("MEDICAMENTO %1").arg(i));
            // Index padded to four digits: i = 7 gives "1.0007.0001.001-1".
            product.bindValue(1, QStringLiteral("1.%1.0001.001-1").arg(i, 4, 10, QLatin1Char('0')));
            // i % 3 is zero for 0, 3, 6…, so one product in three gets class "1", the rest "2".
            product.bindValue(2, i % 3 ? QStringLiteral("2") : QStringLiteral("1"));
            exec(product);
            r.products << product.lastInsertId().toInt();
        }

        QSqlQuery note = prepare("INSERT INTO NOTA_FISCAL (COD_TIPO_OPERACAO_NF, NUM_PESSOA, "
                                 "NUM_PESSOA_CLIENTE, NUM_NF, DAT_NF, DAT_OPERACAO, SIT_CANCELADO, DAT_INCLUSAO) "
                                 "VALUES (?, ?, ?, ?, ?, ?, 'N', ?)");
        QSqlQuery item = prepare("INSERT INTO NOTA_FISCAL_ITEM (SEQ_NOTA_FISCAL, SEQ_PRODUTO, NUM_LOTE_PRODUTO, "
                                 "QTD_PRODUTO, QTD_RECEITA, DAT_INCLUSAO) VALUES (?, ?, ?, ?, ?, ?)");
        QSqlQuery loss = prepare("INSERT INTO SAIDA_PRODUTO_PERDA (SEQ_PRODUTO, SEQ_TIPO_PERDA_PRODUTO, "
                                 "NUM_LOTE_PRODUTO, DAT_PERDA_PRODUTO, QTD_PRODUTO_PERDA, DAT_OPERACAO, "
                                 "DAT_INCLUSAO) VALUES (?, 2, ?, ?, ?, ?, ?)");
        QSqlQuery inventory = prepare("INSERT INTO INVENTARIO (SEQ_PRODUTO, NUM_LOTE, QTD_PRODUTO, SIT_IMPORTADO, "
                                      "DAT_INCLUSAO) VALUES (?, ?, ?, 'N', '2015-01-10')");

        // Writes one note and returns its key; a clientKey of 0 binds NULL, and DAT_INCLUSAO takes
        // the note date.
        auto addNote = [&](const char *kind, int personKey, int clientKey, const QDate &nf, const QDate &op) {
            const QString nfText = nf.toString(Qt::ISODate);
            note.bindValue(0, QLatin1String(kind));
            note.bindValue(1, personKey);
            note.bindValue(2, clientKey > 0 ? QVariant(clientKey) : QVariant());
            note.bindValue(3, QString::number(++r.notes));
            note.bindValue(4, nfText);
            note.bindValue(5, op.toString(Qt::ISODate));
            note.bindValue(6, nfText);
            exec(note);
            return note.lastInsertId().toInt();
        };
        // Writes one item of a batch by index, with QTD_RECEITA equal to the quantity, and counts
        // it.
        auto addItem = [&](int noteKey, int batch, int qty, const QDate &d) {
            item.bindValue(0, noteKey);
            item.bindValue(1, r.batchProducts[batch]);
            item.bindValue(2, r.batchNames[batch]);
            item.bindValue(3, qty);
            item.bindValue(4, qty);
            item.bindValue(5, d.toString(Qt::ISODate));
            exec(item);
            ++r.items;
        };
        // A random day of the given month: bounded(daysInMonth) gives 0 to days − 1, so month 1
        // (February 2015) yields the 1st to the 28th.
        auto dayIn = [&](int month) {
            const QDate m = first.addMonths(month);
            return m.addDays(int(m_rng.bounded(m.daysInMonth())));
        };

        // Every batch lives from its first month for 6 to 30 months: bought at its start (and again
        // half-way), sold one to three units at a time, one loss; batches alive at the start are in
        // the inventory instead of a first purchase.
        struct Sale { int month; int batch; int qty; };
        // Sales are gathered for all batches first, so they can be written in month order
        // afterwards.
        QVector<Sale> sales;
        sales.reserve(m_size.batches * m_size.salesPerBatch);
        for (int b = 0; b < m_size.batches; ++b) {
            const int p = r.products[b % m_size.products];
            r.batchProducts << p;
            // Name from the round of products and the batch number in six hex digits: b = 2001
            // with 2000 products gives "L2-0007D1".
            r.batchNames << QStringLiteral("L%1-%2").arg(b / m_size.products + 1).arg(b, 6, 16, QLatin1Char('0')).toUpper();
            // Lifetime of 6 to 30 months; start is drawn from 0 to months − 7 and end is clipped
            // to the last month.
            const int life = 6 + int(m_rng.bounded(25));
            const int start = int(m_rng.bounded(months - 6));
            const int end = std::min(months - 1, start + life);
            int firstHalf = 0, secondHalf = 0;
            // Sales before the mid month are covered by the first stock and the rest by the
            // restock dated the first of the mid month.
            const int mid = (start + end) / 2;
            for (int s = 0; s < m_size.salesPerBatch; ++s) {
                const int month = start + int(m_rng.bounded(end - start + 1));
                const int qty = 1 + int(m_rng.bounded(3));
                sales.append({month, b, qty});
                (month < mid ? firstHalf : secondHalf) += qty;
            }
            // Two to eleven spare units on each stock entry, more than the one unit lost at the
            // end.
            const int buffer = 2 + int(m_rng.bounded(10));
            // Even batches starting in month 0 get an inventory row instead of a purchase note.
            if (start == 0 && b % 2 == 0) {
                inventory.bindValue(0, p);
                inventory.bindValue(1, r.batchNames[b]);
                inventory.bindValue(2, firstHalf + buffer);
                exec(inventory);
                ++r.inventoryRows;
            } else {
                const QDate d = first.addMonths(start);
                addItem(addNote("EPC", suppliers[b % suppliers.size()], 0, d, d), b, firstHalf + buffer, d);
            }
            const QDate restock = first.addMonths(mid);
            // Every tenth batch restocks with an EPT note, the rest with EPC, from the next
            // supplier in the list.
            const char *kind = b % 10 == 0 ? "EPT" : "EPC";
            addItem(addNote(kind, suppliers[(b + 1) % suppliers.size()], 0, restock, restock), b,
                    secondHalf + buffer, restock);
            // The loss date is used for the loss, the operation and the inclusion.
            const QDate lost = dayIn(end);
            loss.bindValue(0, p);
            loss.bindValue(1, r.batchNames[b]);
            loss.bindValue(2, lost.toString(Qt::ISODate));
            loss.bindValue(3, 1);
            loss.bindValue(4, lost.toString(Qt::ISODate));
            loss.bindValue(5, lost.toString(Qt::ISODate));
            exec(loss);
            ++r.losses;
        }
        // Sales in date order, one or two items a prescription; a few are transfers or returns.
        std::sort(sales.begin(), sales.end(), [](const Sale &a, const Sale &b) { return a.month < b.month; });
        // i advances inside the inner loop, one step per item written.
        for (int i = 0; i < sales.size();) {
            const Sale &s = sales[i];
            const QDate d = dayIn(s.month);
            const int pick = int(m_rng.bounded(100));
            // A draw of 0–95 makes a sale (96%), 96–97 SPT, 98–99 SPD.
            const char *kind = pick < 96 ? "SPV" : (pick < 98 ? "SPT" : "SPD");
            // Only SPV notes get a client and an operation date 0 to 9 days before the note date;
            // the others bind NULL and the note date.
            const int noteKey = addNote(kind, prescribers[int(m_rng.bounded(prescribers.size()))],
                                        kind[2] == 'V' ? clients[int(m_rng.bounded(clients.size()))] : 0, d,
                                        kind[2] == 'V' ? d.addDays(-int(m_rng.bounded(10))) : d);
            // A second item joins the note only when the next sale falls in the same month and a
            // coin flip says so; it may be from another batch.
            const int n = (i + 1 < sales.size() && sales[i + 1].month == s.month && m_rng.bounded(2)) ? 2 : 1;
            for (int k = 0; k < n; ++k, ++i)
                addItem(noteKey, sales[i].batch, sales[i].qty, d);
        }
        tx.commit();
        m_db.exec(QStringLiteral("PRAGMA synchronous = FULL"));
        return r;
    }

private:
    // Prepares on the database's Qt connection and throws the driver's error text on failure.
    QSqlQuery prepare(const char *sql)
    {
        QSqlQuery q(m_db.qt());
        if (!q.prepare(QLatin1String(sql)))
            throw std::runtime_error(q.lastError().text().toStdString());
        return q;
    }
    static void exec(QSqlQuery &q)
    {
        if (!q.exec())
            throw std::runtime_error(q.lastError().text().toStdString());
    }

    // Referenced, not owned: the database must outlive the generator.
    Database &m_db;
    LedgerGeneratorSize m_size;
    QRandomGenerator m_rng;
};
