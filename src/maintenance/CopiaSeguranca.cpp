#include "maintenance/CopiaSeguranca.h"

#include "frame/global.h"
#include "maintenance/Esquema.h"
#include "platform/Errors.h"
#include "platform/FileErrors.h"
#include "platform/db/Database.h"
#include "platform/zip/Zip.h"
#include "stock/Estoque.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QStringList>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <memory>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace CopiaSeguranca {

namespace {

const QByteArray CabecalhoSqlite("SQLite format 3\0", 16);

bool ehArquivoSqlite(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) && f.read(16) == CabecalhoSqlite;
}

// An unused name in `pasta` (the file is not left behind: the repair and libzip create it).
QString nomeTemporario(const QString &pasta, const QString &modelo)
{
    QTemporaryFile t(QDir(pasta).filePath(modelo));
    if (!t.open())
        throw Error(
            QStringLiteral("Não foi possível criar um arquivo temporário em %1: %2").arg(pasta, t.errorString()));
    const QString nome = t.fileName();
    t.close();
    t.remove();
    return nome;
}

QString pastaTemporaria(const QString &caminho)
{
    return Sistema.PastaSistema.isEmpty() ? QFileInfo(caminho).absolutePath() : Sistema.PastaSistema;
}

void removeBanco(const QString &caminho)
{
    QFile::remove(caminho);
    QFile::remove(caminho + QStringLiteral("-wal"));
    QFile::remove(caminho + QStringLiteral("-shm"));
}

// Removes the file when it goes out of scope unless released.
class ArquivoProvisorio
{
public:
    explicit ArquivoProvisorio(QString caminho) : m_caminho(std::move(caminho)) {}
    ~ArquivoProvisorio()
    {
        if (!m_caminho.isEmpty())
            removeBanco(m_caminho);
    }
    const QString &caminho() const { return m_caminho; }
    QString libera() { return std::exchange(m_caminho, QString()); }

private:
    QString m_caminho;
};

sqlite3 *handle(Database &db) { return *static_cast<sqlite3 *const *>(db.qt().driver()->handle().data()); }

QString entreAspas(const QString &nome) { return u'"' + QString(nome).replace(u'"', QStringLiteral("\"\"")) + u'"'; }

// A statement on the repair's own connection: SQLite's result codes are the answers here (a page
// that cannot be read is an expected finding, not an exception).
class Comando
{
public:
    Comando(sqlite3 *db, const QString &sql)
    {
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &m_stmt, nullptr) != SQLITE_OK)
            throw DbError::fromDriver(sqlite3_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)), sql);
    }
    ~Comando() { sqlite3_finalize(m_stmt); }
    Comando(const Comando &) = delete;
    Comando &operator=(const Comando &) = delete;
    sqlite3_stmt *stmt() const { return m_stmt; }
    // Rewinds and binds integers to ?1, ?2...
    Comando &com(std::initializer_list<qint64> valores)
    {
        sqlite3_reset(m_stmt);
        int i = 0;
        for (const qint64 v : valores)
            sqlite3_bind_int64(m_stmt, ++i, v);
        return *this;
    }
    int passo() { return sqlite3_step(m_stmt); }
    // Runs to the end: SQLITE_DONE, or the error met.
    int executa()
    {
        int rc;
        while ((rc = passo()) == SQLITE_ROW) {
        }
        return rc;
    }

private:
    sqlite3_stmt *m_stmt = nullptr;
};

void executa(sqlite3 *db, const char *sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// The rows with rowid in [de, ate) that could not be read.
struct Lacuna
{
    qint64 de = 0, ate = 0;
};

// What a table of the copy lost: its rows kept, the rowid ranges not read (rowid tables), and what
// the intact indexes still tell of every lost row (its indexed columns, by rowid).
struct TabelaDanificada
{
    QString nome;
    qint64 mantidas = 0;
    QList<Lacuna> lacunas;
    QMap<qint64, QVariantMap> perdidas;
};

// The whole table in one statement, in a transaction of its own, read by its own pages alone (NOT
// INDEXED). The WHERE keeps SQLite off its transfer path, which would copy the source's index
// b-trees as they are: every index of the copy is built from the rows. False, with nothing copied,
// when a page cannot be read or the counts differ.
bool copiaInteira(sqlite3 *db, const QString &tabela)
{
    executa(db, "BEGIN");
    const auto desfaz = [db] {
        if (sqlite3_get_autocommit(db) == 0)
            executa(db, "ROLLBACK");
        return false;
    };
    if (Comando(db, QStringLiteral("INSERT INTO main.%1 SELECT * FROM origem.%1 NOT INDEXED WHERE ?1").arg(tabela))
            .com({1})
            .executa()
        != SQLITE_DONE)
        return desfaz();
    Comando lidas(db, QStringLiteral("SELECT count(*) FROM origem.%1 NOT INDEXED").arg(tabela));
    Comando copiadas(db, QStringLiteral("SELECT count(*) FROM main.%1").arg(tabela));
    if (lidas.passo() != SQLITE_ROW || copiadas.passo() != SQLITE_ROW
        || sqlite3_column_int64(lidas.stmt(), 0) != sqlite3_column_int64(copiadas.stmt(), 0))
        return desfaz();
    executa(db, "COMMIT");
    return true;
}

// Every row of `tabela` that can be read, in rowid order, a batch at a time (each written in a
// transaction of its own, so that a page met later takes nothing back). A page that cannot be read
// is stepped over: the first rowid readable after it is searched (doubling the step, then halving
// it back), and the rowids in between are a gap. A WITHOUT ROWID table keeps what is read before
// the first damaged page.
void resgata(sqlite3 *db, TabelaDanificada &t, bool semRowid)
{
    const QString nome = entreAspas(t.nome);
    Comando le(db, semRowid ? QStringLiteral("SELECT 0, * FROM origem.%1 NOT INDEXED").arg(nome)
                            : QStringLiteral("SELECT rowid, * FROM origem.%1 NOT INDEXED WHERE rowid >= ?1 "
                                             "ORDER BY rowid LIMIT 2000")
                                  .arg(nome));
    const int colunas = sqlite3_column_count(le.stmt()) - 1;
    QStringList marcas;
    for (int i = 0; i < colunas; ++i)
        marcas << QStringLiteral("?");
    Comando grava(db, QStringLiteral("INSERT INTO main.%1 VALUES (%2)").arg(nome, marcas.join(u',')));
    std::unique_ptr<Comando> proxima;
    if (!semRowid)
        proxima = std::make_unique<Comando>(
            db, QStringLiteral("SELECT rowid FROM origem.%1 NOT INDEXED WHERE rowid >= ?1 ORDER BY rowid LIMIT 1")
                    .arg(nome));
    const auto legivel = [&](qint64 desde) {
        const int rc = proxima->com({desde}).passo();
        return rc == SQLITE_ROW || rc == SQLITE_DONE;
    };

    qint64 desde = std::numeric_limits<qint64>::min();
    for (;;) {
        // A batch read into memory first: no write is open while a damaged page is met.
        std::vector<std::vector<sqlite3_value *>> linhas;
        const auto libera = qScopeGuard([&] {
            for (auto &linha : linhas)
                for (sqlite3_value *v : linha)
                    sqlite3_value_free(v);
        });
        le.com({desde});
        int rc;
        qint64 ultima = desde;
        while ((rc = le.passo()) == SQLITE_ROW) {
            std::vector<sqlite3_value *> linha;
            for (int i = 0; i < colunas; ++i)
                linha.push_back(sqlite3_value_dup(sqlite3_column_value(le.stmt(), i + 1)));
            ultima = sqlite3_column_int64(le.stmt(), 0);
            linhas.push_back(std::move(linha));
        }
        sqlite3_reset(le.stmt());
        executa(db, "BEGIN");
        for (const auto &linha : linhas) {
            sqlite3_reset(grava.stmt());
            for (int i = 0; i < colunas; ++i)
                sqlite3_bind_value(grava.stmt(), i + 1, linha[size_t(i)]);
            if (grava.passo() != SQLITE_DONE) {
                const QString erro = QString::fromUtf8(sqlite3_errmsg(db));
                executa(db, "ROLLBACK");
                throw DbError::fromDriver(sqlite3_errcode(db), erro, {});
            }
        }
        executa(db, "COMMIT");
        t.mantidas += qint64(linhas.size());
        if (semRowid)
            return;
        if (!linhas.empty()) {
            if (ultima == std::numeric_limits<qint64>::max())
                return;
            desde = ultima + 1;
            if (rc == SQLITE_DONE && linhas.size() < 2000)
                return;
            continue;
        }
        if (rc == SQLITE_DONE)
            return;
        // Nothing read from `desde` on. A row found there whose record cannot be read is lost alone.
        if (proxima->com({desde}).passo() == SQLITE_ROW) {
            const qint64 r = sqlite3_column_int64(proxima->stmt(), 0);
            t.lacunas.append({r, r + 1});
            if (r == std::numeric_limits<qint64>::max())
                return;
            desde = r + 1;
            continue;
        }
        // A damaged page: the first position after it that reads.
        const qint64 limite = std::numeric_limits<qint64>::max();
        const quint64 restante = quint64(limite) - quint64(desde);
        if (restante == 0) {
            t.lacunas.append({desde, limite});
            return;
        }
        quint64 passo = 1;
        qint64 falha = desde;
        qint64 acerto = 0;
        bool achou = false;
        for (;;) {
            const qint64 alvo = qint64(quint64(desde) + passo);
            if (legivel(alvo)) {
                acerto = alvo;
                achou = true;
                break;
            }
            falha = alvo;
            if (passo == restante)
                break;
            passo = passo > restante / 2 ? restante : passo * 2;
        }
        if (!achou) {
            t.lacunas.append({desde, std::numeric_limits<qint64>::max()});
            return;
        }
        while (quint64(acerto) - quint64(falha) > 1) {
            const qint64 meio = qint64(quint64(falha) + (quint64(acerto) - quint64(falha)) / 2);
            (legivel(meio) ? acerto : falha) = meio;
        }
        t.lacunas.append({desde, acerto});
        desde = acerto;
    }
}

// What the intact indexes of `t` tell of its lost rows: each index read alone (a damaged one is
// skipped) for the rowids of every gap.
void colheIndices(sqlite3 *db, TabelaDanificada &t)
{
    QStringList indices;
    {
        Comando q(db, QStringLiteral("SELECT name FROM origem.sqlite_master WHERE type = 'index' AND tbl_name = ?1"));
        const QByteArray nome = t.nome.toUtf8();
        sqlite3_bind_text(q.stmt(), 1, nome.constData(), int(nome.size()), SQLITE_TRANSIENT);
        while (q.passo() == SQLITE_ROW)
            indices << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(q.stmt(), 0)));
    }
    for (const QString &indice : std::as_const(indices)) {
        QStringList colunas;
        {
            Comando info(db, QStringLiteral("PRAGMA origem.index_info(%1)").arg(entreAspas(indice)));
            while (info.passo() == SQLITE_ROW)
                if (sqlite3_column_type(info.stmt(), 2) != SQLITE_NULL)
                    colunas << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(info.stmt(), 2)));
        }
        QStringList selecao;
        for (const QString &c : std::as_const(colunas))
            selecao << entreAspas(c);
        selecao << QStringLiteral("rowid");
        for (const Lacuna &l : std::as_const(t.lacunas)) {
            try {
                Comando q(db, QStringLiteral("SELECT %1 FROM origem.%2 INDEXED BY %3 WHERE rowid >= ?1 AND rowid < ?2")
                                  .arg(selecao.join(u','), entreAspas(t.nome), entreAspas(indice)));
                q.com({l.de, l.ate});
                while (q.passo() == SQLITE_ROW) {
                    QVariantMap &linha = t.perdidas[sqlite3_column_int64(q.stmt(), int(colunas.size()))];
                    for (int i = 0; i < colunas.size(); ++i) {
                        sqlite3_stmt *st = q.stmt();
                        switch (sqlite3_column_type(st, i)) {
                        case SQLITE_INTEGER: linha.insert(colunas.at(i), sqlite3_column_int64(st, i)); break;
                        case SQLITE_FLOAT: linha.insert(colunas.at(i), sqlite3_column_double(st, i)); break;
                        case SQLITE_NULL: linha.insert(colunas.at(i), QVariant()); break;
                        default:
                            linha.insert(colunas.at(i),
                                         QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i))));
                        }
                    }
                }
            } catch (const DbError &) {
                // A partial index or one that cannot be used alone: the others tell.
            }
        }
    }
}

QString dataBr(const QVariant &v)
{
    const QString texto = v.toString();
    const QDate d = QDate::fromString(texto.left(10), Qt::ISODate);
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("data desconhecida");
}

QVariant umValor(sqlite3 *db, const QString &sql, qint64 chave)
{
    Comando q(db, sql);
    q.com({chave});
    if (q.passo() != SQLITE_ROW || sqlite3_column_type(q.stmt(), 0) == SQLITE_NULL)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(q.stmt(), 0)));
}

// The movements lost, in the user's words: the notes (their number, kind and date) whose header or
// items were lost, the losses and the inventory rows; the rest of the copy tells the note of an item.
QStringList nomeiaMovimentos(sqlite3 *db, const QList<TabelaDanificada> &tabelas)
{
    QStringList linhas;
    const auto tabela = [&](const QString &nome) -> const TabelaDanificada * {
        for (const TabelaDanificada &t : tabelas)
            if (t.nome.compare(nome, Qt::CaseInsensitive) == 0)
                return &t;
        return nullptr;
    };
    const auto nota = [&](qint64 seq) {
        Comando q(db, QStringLiteral("SELECT NUM_NF, COD_TIPO_OPERACAO_NF, DAT_OPERACAO FROM main.NOTA_FISCAL "
                                     "WHERE SEQ_NOTA_FISCAL = ?1"));
        q.com({seq});
        if (q.passo() != SQLITE_ROW)
            return QStringLiteral("Nota fiscal de código interno %1 (também perdida)").arg(seq);
        const auto texto = [&](int i) {
            return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(q.stmt(), i)));
        };
        return QStringLiteral("Nota fiscal nº %1 (%2) de %3").arg(texto(0), texto(1), dataBr(texto(2)));
    };
    // A medicine of the copy by its key, else by what is known of it.
    const auto medicamento = [&](const QVariant &produto) {
        const QVariant nome = umValor(db, QStringLiteral("SELECT DES_PRODUTO FROM main.PRODUTO WHERE SEQ_PRODUTO = ?1"),
                                      produto.toLongLong());
        return nome.isNull() ? QStringLiteral("medicamento de código %1").arg(produto.toString()) : nome.toString();
    };
    // Counts of the kept rows by a key no kept register has, in one reading: what the rows that
    // named a lost register lose with it.
    const auto orfas = [&](const QString &sql) {
        QHash<qint64, qint64> contagem;
        Comando q(db, sql);
        while (q.passo() == SQLITE_ROW)
            contagem.insert(sqlite3_column_int64(q.stmt(), 0), sqlite3_column_int64(q.stmt(), 1));
        return contagem;
    };
    if (const TabelaDanificada *t = tabela(QStringLiteral("NOTA_FISCAL"))) {
        // The items the copy kept of the lost headers: what the user needs to enter the notes again.
        QMap<qint64, QStringList> mantidos;
        {
            Comando q(db, QStringLiteral("SELECT SEQ_NOTA_FISCAL, SEQ_PRODUTO, ifnull(NUM_LOTE_PRODUTO, ''), "
                                         "ifnull(QTD_PRODUTO, 0) FROM main.NOTA_FISCAL_ITEM WHERE SEQ_NOTA_FISCAL "
                                         "NOT IN (SELECT SEQ_NOTA_FISCAL FROM main.NOTA_FISCAL) "
                                         "ORDER BY SEQ_NOTA_FISCAL, SEQ_NOTA_FISCAL_ITEM"));
            QList<std::tuple<qint64, qint64, QString, qint64>> itens;
            while (q.passo() == SQLITE_ROW)
                itens.append({sqlite3_column_int64(q.stmt(), 0), sqlite3_column_int64(q.stmt(), 1),
                              QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(q.stmt(), 2))),
                              sqlite3_column_int64(q.stmt(), 3)});
            for (const auto &[nota, produto, lote, quantidade] : std::as_const(itens))
                mantidos[nota] << QStringLiteral("Nota fiscal de código interno %1: item mantido sem a nota: %2, "
                                                 "lote %3, quantidade %4")
                                      .arg(nota)
                                      .arg(medicamento(produto), lote)
                                      .arg(quantidade);
        }
        for (auto it = t->perdidas.cbegin(); it != t->perdidas.cend(); ++it) {
            const QVariantMap &c = it.value();
            const QString tipo = c.value(QStringLiteral("COD_TIPO_OPERACAO_NF")).toString();
            linhas << QStringLiteral("Nota fiscal de código interno %1 (%2) de %3: cabeçalho perdido")
                          .arg(it.key())
                          .arg(tipo.isEmpty() ? QStringLiteral("operação desconhecida") : tipo,
                               dataBr(c.value(QStringLiteral("DAT_OPERACAO"))))
                   << mantidos.take(it.key());
        }
        // Headers no index told of.
        for (const QStringList &itens : std::as_const(mantidos))
            linhas << itens;
    }
    if (const TabelaDanificada *t = tabela(QStringLiteral("NOTA_FISCAL_ITEM"))) {
        QMap<qint64, int> porNota;
        int semNota = 0;
        for (const QVariantMap &c : t->perdidas) {
            const QVariant seq = c.value(QStringLiteral("SEQ_NOTA_FISCAL"));
            if (seq.isNull())
                ++semNota;
            else
                ++porNota[seq.toLongLong()];
        }
        for (auto it = porNota.cbegin(); it != porNota.cend(); ++it)
            linhas << nota(it.key()) + QStringLiteral(": %1 item(ns) perdido(s)").arg(it.value());
        if (semNota > 0)
            linhas << QStringLiteral("%1 item(ns) de nota fiscal perdido(s), de nota desconhecida").arg(semNota);
    }
    if (const TabelaDanificada *t = tabela(QStringLiteral("SAIDA_PRODUTO_PERDA"))) {
        for (auto it = t->perdidas.cbegin(); it != t->perdidas.cend(); ++it)
            linhas << QStringLiteral("Perda de código interno %1 de %2: %3")
                          .arg(it.key())
                          .arg(dataBr(it.value().value(QStringLiteral("DAT_OPERACAO"))),
                               medicamento(it.value().value(QStringLiteral("SEQ_PRODUTO"))));
    }
    if (const TabelaDanificada *t = tabela(QStringLiteral("INVENTARIO"))) {
        for (const QVariantMap &c : t->perdidas)
            linhas << QStringLiteral("Inventário: %1, lote %2")
                          .arg(medicamento(c.value(QStringLiteral("SEQ_PRODUTO"))),
                               c.value(QStringLiteral("NUM_LOTE")).toString());
    }
    if (const TabelaDanificada *t = tabela(QStringLiteral("PESSOA"))) {
        const QHash<qint64, qint64> notasDe =
            orfas(QStringLiteral("SELECT NUM_PESSOA, count(*) FROM main.NOTA_FISCAL WHERE NUM_PESSOA NOT IN "
                                 "(SELECT NUM_PESSOA FROM main.PESSOA) GROUP BY NUM_PESSOA"));
        static const QMap<QString, QString> papeis{{QStringLiteral("EST"), QStringLiteral("Estabelecimento")},
                                                   {QStringLiteral("RET"), QStringLiteral("Responsável técnico")},
                                                   {QStringLiteral("OPE"), QStringLiteral("Operador")}};
        QStringList principais, outras;
        for (auto it = t->perdidas.cbegin(); it != t->perdidas.cend(); ++it) {
            const QString categoria = it.value().value(QStringLiteral("COD_CATEGORIA_PESSOA")).toString().trimmed();
            const QString nome = it.value().value(QStringLiteral("NOM_PESSOA")).toString();
            const qint64 notas = notasDe.value(it.key());
            if (!papeis.contains(categoria) && notas == 0)
                continue;
            QString linha = QStringLiteral("%1 %2 (código interno %3): cadastro perdido")
                                .arg(papeis.value(categoria, QStringLiteral("Pessoa")),
                                     nome.isEmpty() ? QStringLiteral("de nome desconhecido") : nome)
                                .arg(it.key());
            if (categoria == QLatin1String("EST"))
                linha += QStringLiteral("; cadastre-o de novo, com o mesmo CNPJ");
            if (notas > 0)
                linha += QStringLiteral("; %1 nota(s) fiscal(is) mantida(s) ficam sem essa pessoa").arg(notas);
            (papeis.contains(categoria) ? principais : outras) << linha;
        }
        linhas = principais + linhas + outras;
    }
    if (const TabelaDanificada *t = tabela(QStringLiteral("PRODUTO"))) {
        QHash<qint64, qint64> movimentosDe;
        for (const QString &filha : {QStringLiteral("NOTA_FISCAL_ITEM"), QStringLiteral("SAIDA_PRODUTO_PERDA"),
                                     QStringLiteral("INVENTARIO")}) {
            const QHash<qint64, qint64> contagem =
                orfas(QStringLiteral("SELECT SEQ_PRODUTO, count(*) FROM main.%1 WHERE SEQ_PRODUTO NOT IN "
                                     "(SELECT SEQ_PRODUTO FROM main.PRODUTO) GROUP BY SEQ_PRODUTO")
                          .arg(filha));
            for (auto c = contagem.cbegin(); c != contagem.cend(); ++c)
                movimentosDe[c.key()] += c.value();
        }
        for (auto it = t->perdidas.cbegin(); it != t->perdidas.cend(); ++it) {
            const QString registro = it.value().value(QStringLiteral("NUM_REG_MIN_SAUDE")).toString();
            const QString barras = it.value().value(QStringLiteral("COD_BARRA")).toString();
            const qint64 movimentos = movimentosDe.value(it.key());
            QString linha = QStringLiteral("Medicamento de código interno %1").arg(it.key());
            if (!registro.isEmpty())
                linha += QStringLiteral(", registro %1").arg(registro);
            if (!barras.isEmpty())
                linha += QStringLiteral(", código de barras %1").arg(barras);
            linha += QStringLiteral(": cadastro perdido");
            if (movimentos > 0)
                linha += QStringLiteral("; %1 movimentação(ões) e linha(s) de inventário mantida(s) ficam sem ele")
                             .arg(movimentos);
            linhas << linha;
        }
    }
    return linhas;
}

// The schema's b-tree (sqlite_master, rooted at page 1) in the file `caminho`, walked page by page:
// a child that is not a b-tree page (zeroed, overwritten, beyond the end of the file) is taken off
// its parent, so that the schema loads every definition still readable (SQLite refuses an empty
// page, so the parent is mended rather than the page). True when a page was mended; false when
// none could be (page 1 itself damaged).
bool remendaEsquema(const QString &caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    const QByteArray cabecalho = f.read(100);
    if (cabecalho.size() < 100)
        return false;
    const auto be = [](const QByteArray &b, qsizetype i, int bytes) {
        quint32 v = 0;
        for (int k = 0; k < bytes && i + k < b.size(); ++k)
            v = v << 8 | quint8(b.at(i + k));
        return qint64(v);
    };
    const qint64 tamanho = be(cabecalho, 16, 2) == 1 ? 65536 : be(cabecalho, 16, 2);
    if (tamanho < 512)
        return false;
    const qint64 paginas = f.size() / tamanho;
    const auto le = [&](qint64 pagina) {
        f.seek((pagina - 1) * tamanho);
        return f.read(tamanho);
    };
    const auto tipo = [&](qint64 pagina) {
        if (pagina < 1 || pagina > paginas)
            return 0;
        return int(quint8(le(pagina).at(pagina == 1 ? 100 : 0)));
    };
    bool remendou = false;
    QSet<qint64> vistas;
    std::function<bool(qint64)> percorre = [&](qint64 pagina) {
        if (vistas.contains(pagina))
            return false;
        vistas.insert(pagina);
        if (tipo(pagina) == 0x0d)
            return true;
        if (tipo(pagina) != 0x05)
            return false;
        QByteArray b = le(pagina);
        const qsizetype cab = pagina == 1 ? 100 : 0;
        QList<qint64> mantidas; // the cell pointers whose child reads
        const int celulas = int(be(b, cab + 3, 2));
        for (int c = 0; c < celulas; ++c) {
            const qint64 celula = be(b, cab + 12 + 2 * c, 2);
            const qint64 filho = be(b, celula, 4);
            if (tipo(filho) == 0x0d || tipo(filho) == 0x05) {
                if (!percorre(filho))
                    return false;
                mantidas << celula;
            }
        }
        qint64 direita = be(b, cab + 8, 4);
        const bool direitaLida = tipo(direita) == 0x0d || tipo(direita) == 0x05;
        if (direitaLida && !percorre(direita))
            return false;
        if (direitaLida && mantidas.size() == celulas)
            return true;
        if (!direitaLida) {
            if (mantidas.isEmpty())
                return false;
            direita = be(b, mantidas.takeLast(), 4);
        }
        if (mantidas.isEmpty() && pagina != 1)
            return false;
        const auto grava = [&b](qsizetype i, qint64 valor, int bytes) {
            for (int k = bytes - 1; k >= 0; --k, valor >>= 8)
                b[i + k] = char(valor & 0xff);
        };
        grava(cab + 3, mantidas.size(), 2);
        grava(cab + 8, direita, 4);
        for (int c = 0; c < mantidas.size(); ++c)
            grava(cab + 12 + 2 * c, mantidas.at(c), 2);
        f.seek((pagina - 1) * tamanho);
        remendou = f.write(b) == tamanho;
        return remendou;
    };
    return percorre(1) && remendou;
}

// The schema objects of the attached `banco`, in their order, the internal ones left out.
struct Objeto
{
    QString tipo, nome, sql;
};
QList<Objeto> objetosDe(Database &db, const QString &banco)
{
    QList<Objeto> objetos;
    QSqlQuery q = db.exec(QStringLiteral("SELECT type, name, sql FROM %1.sqlite_master WHERE sql IS NOT NULL "
                                         "AND substr(name, 1, 7) <> 'sqlite_' ORDER BY rowid")
                              .arg(banco));
    while (q.next())
        objetos.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    // A page of the list that cannot be read ends the reading with an error, not with the end.
    if (q.lastError().isValid())
        throw DbError::fromSqlError(q.lastError());
    return objetos;
}

// The tables of `doArquivo`, then the program's own structure at `versao`: the tables the damaged
// schema no longer defines (named in `semDefinicao`, to be created empty) and every index, view and
// trigger, in place of the file's.
QList<Objeto> objetosDoPrograma(const QList<Objeto> &doArquivo, int versao, const QString &pasta,
                                QStringList &semDefinicao)
{
    ArquivoProvisorio referencia(nomeTemporario(pasta, QStringLiteral("copia-XXXXXX.tmp")));
    QList<Objeto> doPrograma;
    {
        auto db = Database::open(referencia.caminho(), Database::OpenMode::CreateIfMissing);
        Esquema::atualiza(*db, versao);
        doPrograma = objetosDe(*db, QStringLiteral("main"));
    }
    QSet<QString> tabelas;
    QList<Objeto> objetos;
    for (const Objeto &o : doArquivo)
        if (o.tipo == QLatin1String("table")) {
            tabelas.insert(o.nome.toUpper());
            objetos.append(o);
        }
    for (const Objeto &o : std::as_const(doPrograma)) {
        if (o.tipo != QLatin1String("table"))
            objetos.append(o);
        else if (!tabelas.contains(o.nome.toUpper())) {
            semDefinicao << o.nome;
            objetos.append(o);
        }
    }
    return objetos;
}

// A fresh file at `destino` holding what `origem` holds, rebuilt table by table over a connection of
// its own, whether the program's connection is open or not: each table is read by its own pages
// alone (NOT INDEXED), so a damaged index costs nothing; every index is then built anew from the
// rows, the views and triggers come last (the copy fires none), and each table's rows are counted
// on both sides. A table that cannot be read whole raises Error naming every such table, unless
// `perdas` is given: then every row that can be read is kept and `perdas` says what was lost.
// Raises DbError when the file's list of tables cannot be read.
void reconstroi(const QString &origem, const QString &destino, Perdas *perdas)
{
    auto db = Database::open(destino, Database::OpenMode::CreateIfMissing);
    QFile::setPermissions(destino, QFile::ReadOwner | QFile::WriteOwner);
    sqlite3 *h = handle(*db);
    db->exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    // A file shorter than its header says (cut short) is read as far as it goes, and a schema that
    // cannot be read whole loads what it can: the pages missing are lost like any damaged page.
    db->exec(QStringLiteral("PRAGMA writable_schema = ON"));
    QList<Objeto> objetos;
    std::unique_ptr<ArquivoProvisorio> remendado;
    QStringList semDefinicao;
    try {
        db->exec(QStringLiteral("ATTACH ? AS origem"), {origem});
        objetos = objetosDe(*db, QStringLiteral("origem"));
    } catch (const DbError &e) {
        if (!DbError::damaged(e))
            throw;
        // Pages of the schema itself cannot be read: it is read from a copy whose damaged schema
        // pages are emptied, and the program's own structure stands in for what they defined.
        remendado = std::make_unique<ArquivoProvisorio>(
            nomeTemporario(pastaTemporaria(origem), QStringLiteral("copia-XXXXXX.tmp")));
        for (const QString &sufixo : {QString(), QStringLiteral("-wal")})
            if (QFile::exists(origem + sufixo) && !QFile::copy(origem + sufixo, remendado->caminho() + sufixo))
                throw;
        if (!remendaEsquema(remendado->caminho()))
            throw;
        if (db->scalar(QStringLiteral("SELECT count(*) FROM pragma_database_list WHERE name = 'origem'")).toInt() > 0)
            db->exec(QStringLiteral("DETACH origem"));
        db->exec(QStringLiteral("ATTACH ? AS origem"), {remendado->caminho()});
        if (!perdas)
            throw Error(MsgBancoEmUsoDanificado.arg(MsgEsquemaIlegivel));
        objetos = objetosDoPrograma(objetosDe(*db, QStringLiteral("origem")),
                                    db->scalar(QStringLiteral("PRAGMA origem.user_version")).toInt(),
                                    pastaTemporaria(origem), semDefinicao);
        perdas->tabelas << MsgEsquemaRefeito;
    }
    const auto deTipo = [&](const QString &tipo, const std::function<void(const Objeto &)> &faz) {
        for (const Objeto &o : std::as_const(objetos))
            if (o.tipo == tipo)
                faz(o);
    };
    deTipo(QStringLiteral("table"), [&](const Objeto &o) { db->exec(o.sql); });
    static const QRegularExpression semRowid(QStringLiteral("\\)\\s*WITHOUT\\s+ROWID\\s*$"),
                                             QRegularExpression::CaseInsensitiveOption);
    QList<TabelaDanificada> danificadas;
    deTipo(QStringLiteral("table"), [&](const Objeto &o) {
        // A table whose definition was lost: its rows cannot be found.
        if (semDefinicao.contains(o.nome)) {
            perdas->tabelas << MsgTabelaSemDefinicao.arg(o.nome);
            return;
        }
        if (copiaInteira(h, entreAspas(o.nome)))
            return;
        TabelaDanificada t;
        t.nome = o.nome;
        danificadas.append(t);
        if (perdas)
            resgata(h, danificadas.last(), semRowid.match(o.sql).hasMatch());
    });
    if (!danificadas.isEmpty()) {
        QStringList nomes;
        for (const TabelaDanificada &t : std::as_const(danificadas))
            nomes << t.nome;
        if (!perdas)
            throw Error(MsgBancoEmUsoDanificado.arg(MsgTabelasIlegiveis.arg(nomes.join(QStringLiteral(", ")))));
        for (TabelaDanificada &t : danificadas) {
            colheIndices(h, t);
            // Rows the indexes did not name are counted only when no index tells anything.
            perdas->tabelas << (t.perdidas.isEmpty()
                                    ? QStringLiteral(
                                          "%1: %2 linha(s) recuperada(s); não se sabe quantas foram perdidas")
                                          .arg(t.nome)
                                          .arg(t.mantidas)
                                    : QStringLiteral("%1: %2 linha(s) recuperada(s), %3 perdida(s)")
                                          .arg(t.nome)
                                          .arg(t.mantidas)
                                          .arg(t.perdidas.size()));
        }
        perdas->movimentos = nomeiaMovimentos(h, danificadas);
    }
    db->exec(QStringLiteral("BEGIN"));
    if (db->scalar(QStringLiteral("SELECT count(*) FROM origem.sqlite_master WHERE name = 'sqlite_sequence'")).toInt()
        > 0) {
        db->exec(QStringLiteral("DELETE FROM main.sqlite_sequence"));
        db->exec(QStringLiteral("INSERT INTO main.sqlite_sequence SELECT * FROM origem.sqlite_sequence"));
    }
    for (const QString &tipo : {QStringLiteral("index"), QStringLiteral("view"), QStringLiteral("trigger")})
        deTipo(tipo, [&](const Objeto &o) { db->exec(o.sql); });
    for (const char *pragma : {"user_version", "application_id"})
        // A pragma takes no bound value: the number read is written back as a number.
        db->exec(QStringLiteral("PRAGMA main.%1 = %2")
                     .arg(QLatin1String(pragma))
                     .arg(db->scalar(QStringLiteral("PRAGMA origem.%1").arg(QLatin1String(pragma))).toLongLong()));
    // The ledger is to come from the movements kept: the rescued file carries its rebuild, before it
    // takes the database's place.
    if (perdas && !perdas->vazias())
        ledger::markRebuildDue(*db);
    db->exec(QStringLiteral("COMMIT"));
    db->exec(QStringLiteral("DETACH origem"));
    db->close();
}

// SQLite's online backup into `destino` over connections of its own, in one step: the pages of one
// read transaction, so a consistent snapshot with every committed change (WAL included), much faster
// than rebuilding the file.
void fazSnapshot(const QString &origem, const QString &destino)
{
    sqlite3 *fonte = nullptr;
    sqlite3 *alvo = nullptr;
    const auto fecha = qScopeGuard([&] {
        sqlite3_close(fonte);
        sqlite3_close(alvo);
    });
    const auto falha = [](sqlite3 *db, int rc) {
        const QString texto = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        return DbError::fromDriver(rc, texto, {});
    };
    int rc = sqlite3_open_v2(QFile::encodeName(origem).constData(), &fonte, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK)
        throw falha(fonte, rc);
    sqlite3_busy_timeout(fonte, 5000);
    rc = sqlite3_open_v2(QFile::encodeName(destino).constData(), &alvo, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                         nullptr);
    if (rc != SQLITE_OK)
        throw falha(alvo, rc);
    QFile::setPermissions(destino, QFile::ReadOwner | QFile::WriteOwner);
    // The snapshot lives only until it is archived: no journal of its writes and no waiting for
    // the disk to confirm them (the archive itself is what must reach the disk).
    sqlite3_exec(alvo, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    sqlite3_backup *copia = sqlite3_backup_init(alvo, "main", fonte, "main");
    if (!copia)
        throw falha(alvo, sqlite3_errcode(alvo));
    rc = sqlite3_backup_step(copia, -1);
    sqlite3_backup_finish(copia);
    if (rc != SQLITE_DONE)
        throw falha(nullptr, rc);
}

QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

bool renomeia(const QString &de, const QString &para)
{
    // rename(2) replaces the target in one step; QFile::rename refuses an existing target.
    return std::rename(QFile::encodeName(de).constData(), QFile::encodeName(para).constData()) == 0;
}

// Writes the committed pages of the journal into the file, over a connection of its own (closing
// the last connection removes the journal). A file that does not open keeps its journal.
void consolidaJournal(const QString &caminho)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(caminho).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
}

// `copia` becomes a second name of the file (a hard link: instant, and after the swap the old file
// lives on under it alone); where links are not possible, a full copy.
void guardaCopia(const QString &caminho, const QString &copia)
{
    if (::link(QFile::encodeName(caminho).constData(), QFile::encodeName(copia).constData()) == 0)
        return;
    if (!QFile::copy(caminho, copia))
        throw Error(MsgFalhaTroca.arg(FileErrors::descreveUltimo()));
    QFile::setPermissions(copia, QFile::ReadOwner | QFile::WriteOwner);
}

// Makes the renames in the file's folder durable.
void sincronizaPasta(const QString &caminho)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(caminho).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// True when both paths name the same file (links and symbolic links followed).
bool mesmoArquivo(const QString &a, const QString &b)
{
    struct stat sa
    {
    }, sb{};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0
           && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The files the program keeps open while it runs: the database and its journals.
bool arquivoEmUso(const QString &alvo, const QString &origem)
{
    QStringList emUso{origem};
    if (!Sistema.PastaSistema.isEmpty() && !Sistema.ArquivoBanco.isEmpty()) {
        const QString banco = QDir(Sistema.PastaSistema).filePath(Sistema.ArquivoBanco);
        emUso << banco << banco + QStringLiteral("-wal") << banco + QStringLiteral("-shm")
              << banco + QStringLiteral("-journal");
    }
    const auto limpo = [](const QString &caminho) { return QDir::cleanPath(QFileInfo(caminho).absoluteFilePath()); };
    for (const QString &arquivo : emUso)
        if (mesmoArquivo(alvo, arquivo) || limpo(arquivo) == limpo(alvo))
            return true;
    return false;
}

const QString SufixoParcial = QStringLiteral(".parcial");

} // namespace

namespace {

// CompactarArquivo, the snapshot checked first when `verifica`.
bool compacta(const QString &arquivo, const QString &arquivoZip, QString *erro, bool verifica, bool *danificado)
{
    if (danificado)
        *danificado = false;
    const QFileInfo destino(arquivoZip);
    try {
        if (!QFileInfo(arquivo).isFile())
            throw Error(QStringLiteral("Arquivo não encontrado: %1").arg(arquivo));
        if (arquivoEmUso(arquivoZip, arquivo)) {
            if (erro)
                *erro = MsgDestinoEmUso.arg(arquivoZip);
            return false;
        }
        QString conteudo = arquivo;
        std::unique_ptr<ArquivoProvisorio> snapshot;
        if (ehArquivoSqlite(arquivo)) {
            snapshot = std::make_unique<ArquivoProvisorio>(
                nomeTemporario(pastaTemporaria(arquivo), QStringLiteral("copia-XXXXXX.tmp")));
            fazSnapshot(arquivo, snapshot->caminho());
            conteudo = snapshot->caminho();
        }
        if (verifica) {
            if (const QString problema = verificaBanco(conteudo, QStringLiteral("%1")); !problema.isEmpty()) {
                if (danificado)
                    *danificado = true;
                if (erro)
                    *erro = problema;
                return false;
            }
        }
        ArquivoProvisorio parcial(nomeTemporario(
            destino.absolutePath(), u'.' + destino.fileName() + QStringLiteral("-XXXXXX") + SufixoParcial));
        Zip::compactaArquivoComo(conteudo, QFileInfo(arquivo).fileName(), parcial.caminho());
        QFile::setPermissions(parcial.caminho(), QFile::ReadOwner | QFile::WriteOwner);
        if (!renomeia(parcial.caminho(), destino.absoluteFilePath()))
            throw Error(FileErrors::descreveUltimo());
        parcial.libera();
        return true;
    } catch (const std::exception &e) {
        if (erro) {
            const auto *proprio = dynamic_cast<const Error *>(&e);
            *erro = MsgFalhaGravacao.arg(arquivoZip, proprio ? proprio->message() : QString::fromLocal8Bit(e.what()));
        }
        return false;
    }
}

} // namespace

bool CompactarArquivo(const QString &arquivo, const QString &arquivoZip, QString *erro)
{
    return compacta(arquivo, arquivoZip, erro, false, nullptr);
}

bool CopiaDoBanco(const QString &caminhoBanco, const QString &arquivoZip, QString *erro, bool *danificado)
{
    return compacta(caminhoBanco, arquivoZip, erro, true, danificado);
}

bool ehNomeCopiaAutomatica(const QString &nome)
{
    static const QRegularExpression padrao(QStringLiteral("^BD[0-9A-Z]* \\d{4}-\\d{2}-\\d{2} \\d{6}\\.bkp$"),
                                           QRegularExpression::CaseInsensitiveOption);
    return padrao.match(nome).hasMatch();
}

QString pastaDoDialogo(const QString &pastaBkp, const QString &pastaSistema)
{
    const QString pasta = pastaBkp.isEmpty() ? QDir(pastaSistema).filePath(QStringLiteral("bkp/")) : pastaBkp;
    const QStringList filtro{QStringLiteral("*.bkp")};
    if (!QDir(pasta).entryList(filtro, QDir::Files).isEmpty())
        return pasta;
    const QDir raiz(pastaSistema);
    for (const QString &nome : raiz.entryList(filtro, QDir::Files, QDir::Time))
        if (ehNomeCopiaAutomatica(nome))
            return raiz.filePath(nome);
    return pasta;
}

QString verificaBanco(const QString &caminho) { return verificaBanco(caminho, MsgBancoDanificado); }

QString verificaBanco(const QString &caminho, const QString &msgDanificado)
{
    if (!ehArquivoSqlite(caminho))
        return MsgNaoEBanco;
    try {
        auto db = Database::open(caminho, Database::OpenMode::ExistingOnly);
        QStringList problemas;
        QSqlQuery q = db->exec(QStringLiteral("PRAGMA integrity_check(20)"));
        while (q.next())
            problemas << q.value(0).toString();
        if (problemas != QStringList{QStringLiteral("ok")})
            return msgDanificado.arg(problemas.join(u'\n'));
        const int versao = db->scalar(QStringLiteral("PRAGMA user_version")).toInt();
        if (versao > Esquema::versaoMaisRecente())
            return MsgVersaoNova.arg(versao).arg(Esquema::versaoMaisRecente());
        if (versao < 1 || !db->tableExists(QStringLiteral("PESSOA")) || !db->tableExists(QStringLiteral("PRODUTO")))
            return MsgNaoEBanco;
        return {};
    } catch (const DbError &e) {
        return e.kind() == DbError::Kind::NotADatabase ? msgDanificado.arg(e.message()) : e.message();
    }
}

QString extraiCopiaVerificada(const QString &arquivoZip, const QString &nome, const QString &caminhoBanco,
                              qint64 margemLivre)
{
    const QString pasta = QFileInfo(caminhoBanco).absolutePath();
    qint64 declarado = -1;
    try {
        declarado = Zip::tamanhoDeclarado(arquivoZip, nome);
    } catch (const Error &e) {
        throw Error(MsgArquivoDanificado.arg(arquivoZip, e.message()));
    }
    if (declarado < 0)
        throw Error(MsgSemEntrada.arg(arquivoZip, nome));
    // Refused before a byte is written: a copy the disk cannot hold (with room left for the
    // database to go on working) would only fill it.
    const qint64 livre = QStorageInfo(pasta).bytesAvailable();
    if (livre >= 0 && declarado > livre - margemLivre)
        throw Error(MsgSemEspacoRestauracao.arg(megabytes(declarado), megabytes(std::max<qint64>(livre, 0))));

    ArquivoProvisorio copia(nomeTemporario(pasta, QStringLiteral("restaurar-XXXXXX.tmp")));
    try {
        Zip::extraiEntrada(arquivoZip, nome, copia.caminho());
    } catch (const Error &e) {
        throw Error(MsgArquivoDanificado.arg(arquivoZip, e.message()));
    }
    const QString problema = verificaBanco(copia.caminho());
    if (!problema.isEmpty())
        throw Error(problema);
    return copia.libera();
}

void removeSobras(const QString &pastaSistema, const QString &pastaBkp)
{
    const auto limpa = [](const QDir &pasta, const QStringList &filtros, const QRegularExpression &nome) {
        for (const QString &arquivo : pasta.entryList(filtros, QDir::Files | QDir::Hidden | QDir::System))
            if (nome.match(arquivo).hasMatch())
                QFile::remove(pasta.filePath(arquivo));
    };
    if (!pastaSistema.isEmpty()) {
        // The snapshots and extracted copies, and the journals SQLite may have left beside them.
        limpa(QDir(pastaSistema), {QStringLiteral("copia-*.tmp*"), QStringLiteral("restaurar-*.tmp*")},
              QRegularExpression(QStringLiteral("^(copia|restaurar)-[A-Za-z0-9]{6}\\.tmp(-wal|-shm|-journal)?$")));
        limpa(QDir(pastaSistema), {ArquivoRestauracaoRemota}, QRegularExpression(QStringLiteral(".")));
    }
    if (!pastaBkp.isEmpty())
        // ".<archive>-XXXXXX.parcial", and libzip's own work file beside it (".XXXXXX" added); the
        // name without ".parcial" of earlier versions too.
        limpa(QDir(pastaBkp), {QStringLiteral(".*")},
              QRegularExpression(QStringLiteral("^\\..+-[A-Za-z0-9]{6}(\\.parcial)?(\\.[A-Za-z0-9]{6})?$")));
}

QString caminhoAnterior(const QString &caminhoBanco) { return caminhoBanco + QStringLiteral(".ant"); }

void removeAnterior(const QString &caminhoBanco) { removeBanco(caminhoAnterior(caminhoBanco)); }

void substituiBanco(const QString &novo, const QString &caminhoBanco)
{
    const QString anterior = caminhoAnterior(caminhoBanco);
    const QString wal = QStringLiteral("-wal");
    removeBanco(anterior);
    if (QFile::exists(caminhoBanco)) {
        // A journal must never be left beside a file it does not belong to (SQLite would replay it
        // into the new one): committed changes still in it go into the old file first.
        if (QFile::exists(caminhoBanco + wal))
            consolidaJournal(caminhoBanco);
        guardaCopia(caminhoBanco, anterior);
        if (QFile::exists(caminhoBanco + wal) && !renomeia(caminhoBanco + wal, anterior + wal)) {
            const QString motivo = FileErrors::descreveUltimo();
            removeBanco(anterior);
            throw Error(MsgFalhaTroca.arg(motivo));
        }
    }
    QFile::remove(caminhoBanco + QStringLiteral("-shm"));
    // One rename over the old name: whenever the program stops, a database is under the name.
    if (!renomeia(novo, caminhoBanco)) {
        const QString motivo = FileErrors::descreveUltimo();
        if (QFile::exists(anterior + wal))
            renomeia(anterior + wal, caminhoBanco + wal);
        QFile::remove(anterior); // a second name of the file still in place
        throw Error(MsgFalhaTroca.arg(motivo));
    }
    sincronizaPasta(caminhoBanco);
    QFile::remove(novo + wal);
    QFile::remove(novo + QStringLiteral("-shm"));
}

bool desfazSubstituicao(const QString &caminhoBanco)
{
    const QString anterior = caminhoAnterior(caminhoBanco);
    if (!QFile::exists(anterior))
        return false;
    QFile::remove(caminhoBanco + QStringLiteral("-wal"));
    QFile::remove(caminhoBanco + QStringLiteral("-shm"));
    if (!renomeia(anterior, caminhoBanco))
        return false;
    if (QFile::exists(anterior + QStringLiteral("-wal")))
        renomeia(anterior + QStringLiteral("-wal"), caminhoBanco + QStringLiteral("-wal"));
    sincronizaPasta(caminhoBanco);
    return true;
}

QString textoPerdas(const Perdas &perdas)
{
    QString texto = QStringLiteral("Linhas perdidas na reparação do banco de dados:\n");
    for (const QString &l : perdas.tabelas)
        texto += QStringLiteral("  ") + l + u'\n';
    if (!perdas.movimentos.isEmpty()) {
        texto += QStringLiteral("\nMovimentações e cadastros perdidos:\n");
        for (const QString &l : perdas.movimentos)
            texto += QStringLiteral("  ") + l + u'\n';
    }
    return texto;
}

QString copiaCompactada(const QString &caminhoBanco, Perdas *perdas)
{
    const QFileInfo info(caminhoBanco);
    ArquivoProvisorio trabalho(info.absoluteDir().filePath(u'_' + info.fileName()));
    removeBanco(trabalho.caminho());
    try {
        reconstroi(caminhoBanco, trabalho.caminho(), perdas);
    } catch (const DbError &e) {
        throw Error(MsgBancoEmUsoDanificado.arg(e.message()));
    }
    const QString problema = verificaBanco(trabalho.caminho(), MsgBancoEmUsoDanificado);
    if (!problema.isEmpty())
        throw Error(problema);
    return trabalho.libera();
}

} // namespace CopiaSeguranca
