/*
 * Brings an opened database up to date at start. executa first applies the schema migrations, then
 * runs a fixed list of numbered steps (reference rows, clean-ups, the duplicate-product merge, the
 * dating of transfer and distributor notes), each in its own transaction, and records a failing
 * step without stopping the others unless the file is damaged. A step returns the rows of the
 * books it changed; a positive count marks the ledger rebuild in the same commit.
 * recalculaEstoqueSeNecessario then rebuilds when that mark, an empty ESTOQUE or a stale version
 * marker calls for it. abreBanco opens the file and, when it is not a database, offers to restore
 * a copy.
 */
#include "maintenance/AtualizacaoBanco.h"
#include "frame/RastroSql.h"

#include "frame/Configuracao.h"
#include "maintenance/Esquema.h"
#include "frame/Funcoes.h"
#include "frame/TiposMovimento.h"
#include "frame/global.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/db/Database.h"
#include "stock/Estoque.h"
#include "stock/LedgerDates.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>

namespace AtualizacaoBanco {

namespace {

const QString kSementeCid = QStringLiteral(":/data/seed/CID10.tsv");

// Gives the DAT_INCLUSAO and DAT_ALTERACAO text in yyyy-MM-dd HH:mm:ss form, taken from
// Clock::now().
QString agora() { return Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

QString arquivoNaPasta(const QString &nome) { return Paths::join(Sistema.PastaSistema, nome); }

// Returns the affected row count, which the book clean-ups pass on as their result.
int altera(Database &db, const QString &sql, const QVariantList &params = {})
{
    return db.exec(sql, params).numRowsAffected();
}

// Inserts the code row `valores` (its first pair is the key) when the key is missing.
void insereSeFalta(Database &db, const QString &tabela, const QList<QPair<QString, QVariant>> &valores)
{
    QStringList colunas, marcas;
    QVariantList params;
    for (const auto &[coluna, valor] : valores) {
        colunas << coluna;
        marcas << QStringLiteral("?");
        params << valor;
    }
    // The key's value is bound a second time for the NOT EXISTS test. For unit 1 the statement is
    // INSERT INTO UNIDADE_MEDIDA (COD_UNIDADE_MEDIDA,DES_UNIDADE_MEDIDA,TIP_UNIDADE_MEDIDA) SELECT
    // ?,?,? WHERE NOT EXISTS (SELECT 1 FROM UNIDADE_MEDIDA WHERE COD_UNIDADE_MEDIDA = ?), bound to
    // [1, "Caixa(s)", "M", 1]. An existing row is never changed, and `valores` must not be empty.
    params << valores.first().second;
    altera(db,
            QStringLiteral("INSERT INTO %1 (%2) SELECT %3 WHERE NOT EXISTS (SELECT 1 FROM %1 WHERE %4 = ?)")
                .arg(tabela, colunas.join(u','), marcas.join(u','), valores.first().first),
            params);
}

void gravaTexto(const QString &caminho, const QString &texto)
{
    QFile f(caminho);
    // Any previous content is truncated; when the file cannot be opened nothing is written and no
    // error is raised.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(texto.toUtf8());
}

// ---- Reference rows ----------------------------------------------------------------------------

void unidadesMedida(Database &db)
{
    // Codes 1 and 2 are the same ones the unidadePelaApresentacao step assigns to products.
    for (const auto &[codigo, descricao] : {std::pair{1, QStringLiteral("Caixa(s)")}, std::pair{2, QStringLiteral("Frasco(s)")}})
        insereSeFalta(db, QStringLiteral("UNIDADE_MEDIDA"),
                      {{QStringLiteral("COD_UNIDADE_MEDIDA"), codigo},
                       {QStringLiteral("DES_UNIDADE_MEDIDA"), descricao},
                       {QStringLiteral("TIP_UNIDADE_MEDIDA"), QStringLiteral("M")}});
}

void tipoPerda(Database &db, int codigo, const QString &descricao)
{
    // A motive already present under `codigo` keeps its description and dates.
    insereSeFalta(db, QStringLiteral("TIPO_PERDA_PRODUTO"),
                  {{QStringLiteral("SEQ_TIPO_PERDA_PRODUTO"), codigo},
                   {QStringLiteral("DES_TIPO_PERDA_PRODUTO"), descricao},
                   {QStringLiteral("SIT_CANCELADO"), QStringLiteral("N")},
                   {QStringLiteral("DAT_INCLUSAO"), agora()},
                   {QStringLiteral("DAT_ALTERACAO"), agora()}});
}

void receituarioEPerda(Database &db)
{
    insereSeFalta(db, QStringLiteral("TIPO_RECEITUARIO"),
                  {{QStringLiteral("SEQ_TIPO_RECEITUARIO"), 5},
                   {QStringLiteral("DES_TIPO_RECEITUARIO"), QStringLiteral("Receita Antimicrobiano em 2 vias")},
                   {QStringLiteral("SIT_CANCELADO"), QStringLiteral("N")},
                   {QStringLiteral("DAT_INCLUSAO"), agora()},
                   {QStringLiteral("DAT_ALTERACAO"), agora()}});
    tipoPerda(db, 9, QStringLiteral("Recolhimento do Fabricante"));
}

void operacaoDevolucao(Database &db)
{
    insereSeFalta(db, QStringLiteral("TIPO_OPERACAO_NF"),
                  {{QStringLiteral("COD_TIPO_OPERACAO_NF"), QStringLiteral("SPD")},
                   {QStringLiteral("DES_TIPO_OPERACAO_NF"), QStringLiteral("Saída por Devolução")},
                   {QStringLiteral("SIT_CANCELADO"), QStringLiteral("N")},
                   {QStringLiteral("DAT_INCLUSAO"), agora()},
                   {QStringLiteral("DAT_ALTERACAO"), agora()},
                   {QStringLiteral("COD_ANVISA"), 0}});
}

void categoriaLaboratorio(Database &db)
{
    insereSeFalta(db, QStringLiteral("CATEGORIA_PESSOA"),
                  {{QStringLiteral("COD_CATEGORIA_PESSOA"), QStringLiteral("LAB")},
                   {QStringLiteral("DES_CATEGORIA_PESSOA"), QStringLiteral("Laboratório")},
                   {QStringLiteral("SIT_CANCELADO"), QStringLiteral("N")},
                   {QStringLiteral("DAT_INCLUSAO"), agora()},
                   {QStringLiteral("TIP_PESSOA"), QStringLiteral("J")}});
}

// The substances whose name (and, for one of them, list) the program keeps current.
struct LinhaDcb
{
    const char *codigo;
    const char *descricao;
    const char *lista;
    // When set, an existing row's list is rewritten along with its description; otherwise only the
    // description is kept exact.
    bool reescreveLista;
};
// Only the last entry has reescreveLista set, so its list is the only one the update rewrites.
const LinhaDcb kDcb[] = {
    {"01749", "CARBONATO DE LÍTIO", "C1", false},
    {"02557", "FOSFATO DE CODEÍNA", "C1", false},
    {"01918", "CELECOXIBE", "C1", false},
    {"03745", "ETORICOXIBE", "C1", false},
    {"09608", "SUCCINATO DE DESVENLAFAXINA MONOIDRATADO", "C1", false},
    {"09561", "AGOMELATINA", "C1", false},
    {"06041", "MODAFINILA", "A3", false},
    {"09713", "PALMITATO DE PALIPERIDONA", "C1", false},
    {"10780", "VORTIOXETINA", "C1", false},
    {"09698", "DIMESILATO DE LISDEXANFETAMINA", "A3", false},
    {"05232", "LEVETIRACETAM", "C1", false},
    {"10656", "CLORIDRATO DE TAPENTADOL - PALEXIS LP", "A1", true},
};

void dcbMantidas(Database &db)
{
    for (const LinhaDcb &l : kDcb) {
        const QString codigo = QString::fromUtf8(l.codigo);
        const QString descricao = QString::fromUtf8(l.descricao);
        const QString lista = QString::fromUtf8(l.lista);
        // The exact text is written: the register's comparison ignores case and accents.
        const bool existe = db.scalar(QStringLiteral("SELECT count(*) FROM DCB WHERE COD_DCB = ?"), {codigo}).toInt() > 0;
        if (!existe) {
            altera(db,
                    QStringLiteral("INSERT INTO DCB (COD_DCB, DES_DCB, COD_LISTA_SUBSTANCIA, SIT_CANCELADO, DAT_INCLUSAO) "
                                   "VALUES (?, ?, ?, 'N', ?)"),
                    {codigo, descricao, lista, agora()});
        } else if (l.reescreveLista) {
            // The IS NOT ... COLLATE BINARY conditions let the update touch a row only when its
            // stored text differs byte for byte, so a rerun over exact rows changes nothing. IS
            // NOT also treats a NULL column as different.
            altera(db,
                    QStringLiteral("UPDATE DCB SET DES_DCB = ?, COD_LISTA_SUBSTANCIA = ? WHERE COD_DCB = ? "
                                   "AND (DES_DCB IS NOT ? COLLATE BINARY OR COD_LISTA_SUBSTANCIA IS NOT ? COLLATE BINARY)"),
                    {descricao, lista, codigo, descricao, lista});
        } else {
            altera(db,
                    QStringLiteral("UPDATE DCB SET DES_DCB = ? WHERE COD_DCB = ? AND DES_DCB IS NOT ? COLLATE BINARY"),
                    {descricao, codigo, descricao});
        }
    }
}

int linhasDaSemente(const QString &arquivo)
{
    // Counts the seed's non-blank lines less one, never below zero. A file with 5 non-blank lines
    // gives 4; an unreadable one gives 0, which makes the CID step see the table as complete.
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    int linhas = 0;
    while (!f.atEnd())
        if (!f.readLine().trimmed().isEmpty())
            ++linhas;
    return qMax(linhas - 1, 0);
}

// ---- Clean-ups ---------------------------------------------------------------------------------
// Each returns the rows of the books (movements, losses, inventory) it changed.

int dataPerdaAntiga(Database &db)
{
    // IS NOT DAT_OPERACAO leaves out rows already equal, so the count, and with it the rebuild
    // mark, reflects only rows that really change.
    return altera(db, QStringLiteral("UPDATE SAIDA_PRODUTO_PERDA SET DAT_PERDA_PRODUTO = DAT_OPERACAO "
                                      "WHERE DAT_PERDA_PRODUTO < '1900-01-01' AND DAT_PERDA_PRODUTO IS NOT DAT_OPERACAO"));
}

int perdasInvalidas(Database &db)
{
    // A loss with a NULL or zero quantity, or without a date, is removed outright; the deleted
    // rows are returned as book changes.
    return altera(db, QStringLiteral("DELETE FROM SAIDA_PRODUTO_PERDA WHERE QTD_PRODUTO_PERDA IS NULL "
                                      "OR QTD_PRODUTO_PERDA = 0 OR DAT_PERDA_PRODUTO IS NULL"));
}

int tipoTransmissao(Database &db)
{
    // Only rows with no type are set to 'M', the value notasPelosArquivosAceitos assumes through
    // ifnull(..., 'M'). The step returns 0, so it never marks the rebuild.
    altera(db, QStringLiteral("UPDATE TRANSMISSAO SET TIP_TRANSMISSAO = 'M' WHERE TIP_TRANSMISSAO IS NULL"));
    return 0;
}

int unidadePelaApresentacao(Database &db)
{
    // The codes are surrounded by blanks, so " CX " inside the upper-cased presentation matches
    // but a presentation starting with "CX" does not. The box update runs first, and the second
    // touches only rows still NULL, so a presentation with both codes gets 1.
    altera(db, QStringLiteral("UPDATE PRODUTO SET COD_UNIDADE_MEDIDA = 1 WHERE COD_UNIDADE_MEDIDA IS NULL "
                               "AND instr(upper(DES_APRESENTACAO), ' CX ') > 0"));
    altera(db, QStringLiteral("UPDATE PRODUTO SET COD_UNIDADE_MEDIDA = 2 WHERE COD_UNIDADE_MEDIDA IS NULL "
                               "AND instr(upper(DES_APRESENTACAO), ' FR ') > 0"));
    return 0;
}

int transmissaoSemInicio(Database &db)
{
    // Deletes transmissions whose period start is NULL, empty or the text '0'.
    altera(db, QStringLiteral("DELETE FROM TRANSMISSAO WHERE ifnull(DAT_INICIO_PERIODO, '') IN ('', '0')"));
    return 0;
}

int pacienteVeterinario(Database &db)
{
    // Clears every patient field of notes with SEQ_TIPO_USO_PRODUTO 2 that still carry a patient
    // name; notes whose name is already NULL are skipped.
    altera(db, QStringLiteral("UPDATE NOTA_FISCAL SET NOM_PACIENTE = NULL, NUM_IDADE_PACIENTE = NULL, "
                               "COD_UNIDADE_IDADE_PACIENTE = NULL, COD_SEXO_PACIENTE = NULL, NUM_CID_PACIENTE = NULL "
                               "WHERE SEQ_TIPO_USO_PRODUTO = 2 AND NOM_PACIENTE IS NOT NULL"));
    return 0;
}

// Only persons that nothing refers to: the relations refuse the others, and a laboratory's products
// would lose it. A supplier or branch may be registered by its trade name alone (its legal name is
// not required there): it is a record the user made, not a leftover, and stays.
int pessoasSemNome(Database &db)
{
    // Both the legal name and the trade name must be blank after trimming. A person referred to by
    // a note (as issuer, client or operator), by a loss or as a product's laboratory is kept.
    altera(db, QStringLiteral(
                    "DELETE FROM PESSOA WHERE trim(ifnull(NOM_PESSOA, '')) = '' "
                    "AND trim(ifnull(NOM_FANTASIA, '')) = '' "
                    "AND NOT EXISTS (SELECT 1 FROM NOTA_FISCAL N WHERE N.NUM_PESSOA = PESSOA.NUM_PESSOA "
                    "OR N.NUM_PESSOA_CLIENTE = PESSOA.NUM_PESSOA OR N.NUM_PESSOA_OPERADOR = PESSOA.NUM_PESSOA) "
                    "AND NOT EXISTS (SELECT 1 FROM SAIDA_PRODUTO_PERDA S WHERE S.NUM_PESSOA = PESSOA.NUM_PESSOA) "
                    "AND NOT EXISTS (SELECT 1 FROM PRODUTO P WHERE P.NUM_PESSOA_LABORATORIO = PESSOA.NUM_PESSOA)"));
    return 0;
}

int resultadoTransmissaoAceita(Database &db)
{
    // Fills only an empty result text. The date check skips rows whose DAT_RECEBIMENTO the date
    // function cannot read, whose concatenation would otherwise be NULL.
    altera(db, QStringLiteral(
                    "UPDATE TRANSMISSAO SET DES_RESULTADO_TRANSMISSAO = 'Arquivo recebido com sucesso, em ' "
                    "|| strftime('%d/%m/%Y, às %H:%M:%S', DAT_RECEBIMENTO) || '. O Hash calculado foi ' || DES_HASH "
                    "WHERE SIT_ACEITO = 'S' AND DAT_RECEBIMENTO IS NOT NULL AND ifnull(DES_HASH, '') <> '' "
                    "AND ifnull(DES_RESULTADO_TRANSMISSAO, '') = '' "
                    "AND strftime('%d/%m/%Y', DAT_RECEBIMENTO) IS NOT NULL"));
    return 0;
}

int registroCorrigido(Database &db)
{
    // Only the product with the lowest SEQ_PRODUTO holding the old registration is renumbered;
    // when none holds it, min() is NULL and nothing changes.
    altera(db, QStringLiteral("UPDATE PRODUTO SET NUM_REG_MIN_SAUDE = '1.0023.0081.002-0' WHERE SEQ_PRODUTO = "
                               "(SELECT min(SEQ_PRODUTO) FROM PRODUTO WHERE NUM_REG_MIN_SAUDE = '1.0023.0081.002-6')"));
    return 0;
}

int transferenciaDeFilial(Database &db)
{
    // The target is an 'EPT' note whose issuer is a 'FOR' person sharing the first 8 characters of
    // its CPF/CNPJ with an 'EST' person, where a 'FIL' person with the same full number exists.
    // Such a note's issuer becomes the lowest such 'FIL' person. The EXISTS repeats the join so
    // that the subquery never sets NUM_PESSOA to NULL.
    altera(db, QStringLiteral(
                    "UPDATE NOTA_FISCAL SET NUM_PESSOA = (SELECT min(F.NUM_PESSOA) FROM PESSOA P "
                    "  JOIN PESSOA F ON F.NUM_CPF_CNPJ = P.NUM_CPF_CNPJ AND F.COD_CATEGORIA_PESSOA = 'FIL' "
                    "  WHERE P.NUM_PESSOA = NOTA_FISCAL.NUM_PESSOA) "
                    "WHERE COD_TIPO_OPERACAO_NF = 'EPT' AND EXISTS (SELECT 1 FROM PESSOA P "
                    "  JOIN PESSOA F ON F.NUM_CPF_CNPJ = P.NUM_CPF_CNPJ AND F.COD_CATEGORIA_PESSOA = 'FIL' "
                    "  JOIN PESSOA E ON E.COD_CATEGORIA_PESSOA = 'EST' "
                    "   AND substr(E.NUM_CPF_CNPJ, 1, 8) = substr(P.NUM_CPF_CNPJ, 1, 8) "
                    "  WHERE P.NUM_PESSOA = NOTA_FISCAL.NUM_PESSOA AND P.COD_CATEGORIA_PESSOA = 'FOR' "
                    "   AND length(P.NUM_CPF_CNPJ) >= 8)"));
    return 0;
}

int errosTransmissaoAceita(Database &db)
{
    // Clears the stored errors of transmissions that are accepted, validated and carry a hash.
    altera(db, QStringLiteral("UPDATE TRANSMISSAO SET DES_ERROS = NULL WHERE SIT_ACEITO = 'S' AND SIT_VALIDADO = 'S' "
                               "AND ifnull(DES_HASH, '') <> '' AND DES_ERROS IS NOT NULL"));
    return 0;
}

// Driven by the import's links (few) rather than by the books (many).
int vinculosJson(Database &db)
{
    // Order matters: links are first recovered through the item's note, and only items still
    // unlinked after that are deleted. Each origin copy then fills only an empty ID_ORIGEM, taking
    // the value of the lowest-numbered import row that has one.
    altera(db, QStringLiteral(
                    "UPDATE IMP_JSON_NF_ITEM SET SEQ_IMP_JSON_NF = (SELECT min(J.SEQ_IMP_JSON_NF) FROM IMP_JSON_NF J "
                    "  JOIN NOTA_FISCAL_ITEM I ON I.SEQ_NOTA_FISCAL = J.SEQ_NOTA_FISCAL "
                    "  WHERE I.SEQ_NOTA_FISCAL_ITEM = IMP_JSON_NF_ITEM.SEQ_NOTA_FISCAL_ITEM) "
                    "WHERE SEQ_IMP_JSON_NF IS NULL"));
    altera(db, QStringLiteral("DELETE FROM IMP_JSON_NF_ITEM WHERE SEQ_IMP_JSON_NF IS NULL"));
    altera(db, QStringLiteral(
                    "UPDATE NOTA_FISCAL SET ID_ORIGEM = (SELECT J.ID_ORIGEM FROM IMP_JSON_NF J "
                    "  WHERE J.SEQ_NOTA_FISCAL = NOTA_FISCAL.SEQ_NOTA_FISCAL AND J.ID_ORIGEM IS NOT NULL "
                    "  ORDER BY J.SEQ_IMP_JSON_NF LIMIT 1) "
                    "WHERE ID_ORIGEM IS NULL AND SEQ_NOTA_FISCAL IN (SELECT J.SEQ_NOTA_FISCAL FROM IMP_JSON_NF J "
                    "  WHERE J.ID_ORIGEM IS NOT NULL)"));
    altera(db, QStringLiteral(
                    "UPDATE NOTA_FISCAL_ITEM SET ID_ORIGEM = (SELECT J.ID_ORIGEM FROM IMP_JSON_NF_ITEM J "
                    "  WHERE J.SEQ_NOTA_FISCAL_ITEM = NOTA_FISCAL_ITEM.SEQ_NOTA_FISCAL_ITEM AND J.ID_ORIGEM IS NOT NULL "
                    "  ORDER BY J.SEQ_IMP_JSON_NF_ITEM LIMIT 1) "
                    "WHERE ID_ORIGEM IS NULL AND SEQ_NOTA_FISCAL_ITEM IN (SELECT J.SEQ_NOTA_FISCAL_ITEM "
                    "  FROM IMP_JSON_NF_ITEM J WHERE J.ID_ORIGEM IS NOT NULL)"));
    return 0;
}

// Where each transfer exit and distributor's sale whose invoice and exit dates differ counts, decided
// from what ANVISA holds: the stored text (TRANSMISSAO.XML_TRANSMITIDO) of every movement file it
// accepted, or received and has not yet validated (ledger::kFileHeldByAnvisa: validation takes hours
// to days, and the file it accepts is that text), never a version marker. A note such a file carries
// stays on the date that file gave it (the one inside its period); a note none carries is kept out of
// the accepted periods, on its invoice date when its exit lies inside one. Every such note of the books is decided
// when the file is read whole (a restore, an older structure); otherwise only those the structure
// upgrade marked (data/migrations/011_data_nota_enviada.sql). Returns the notes whose date changed.
int notasPelosArquivosAceitos(Database &db, Alcance alcance)
{
    // The column holding each note's mark. 'P' is left by the structure upgrade;
    // kNoteDatedByInvoice means the note counts on its invoice date; NULL means its exit date.
    const QString coluna = QLatin1String(movement::kNoteDatedByInvoiceColumn);
    // An ordinary start asks the marks' index only.
    if (alcance != Alcance::Completo
        && !db.scalar(QStringLiteral("SELECT 1 FROM NOTA_FISCAL WHERE %1 = 'P' LIMIT 1").arg(coluna)).isValid())
        return 0;
    struct Periodo
    {
        QString inicio, fim;
        qint64 seq;
    };
    // The periods of the files counted as held, ordered by start; a NULL transmission type counts
    // as a movement file 'M'.
    QVector<Periodo> aceitos;
    QSqlQuery p =
        db.exec(QStringLiteral("SELECT substr(DAT_INICIO_PERIODO, 1, 10), substr(DAT_FIM_PERIODO, 1, 10), "
                               "SEQ_TRANSMISSAO FROM TRANSMISSAO "
                               "WHERE ifnull(TIP_TRANSMISSAO, 'M') = 'M' AND %1 AND DAT_INICIO_PERIODO IS NOT NULL "
                               "AND DAT_FIM_PERIODO IS NOT NULL ORDER BY DAT_INICIO_PERIODO")
                    .arg(QLatin1String(ledger::kFileHeldByAnvisa)));
    while (p.next())
        aceitos.append({p.value(0).toString(), p.value(1).toString(), p.value(2).toLongLong()});
    // finish() releases each result before the next statement runs on the same connection.
    p.finish();

    // Candidates are notes whose invoice and exit days differ, of type SPT, or distributor sales
    // to one of the destination categories. Each gets a key from ledger::fileKey built from its
    // number, the issuer's CPF/CNPJ and its invoice date.
    QString sql = QStringLiteral(
                      "SELECT n.SEQ_NOTA_FISCAL, n.NUM_NF, substr(n.DAT_NF, 1, 10), substr(n.DAT_OPERACAO, 1, 10), "
                      "ifnull(p.NUM_CPF_CNPJ, ''), ifnull(n.%1, '') FROM NOTA_FISCAL n "
                      "LEFT JOIN PESSOA p ON p.NUM_PESSOA = n.NUM_PESSOA "
                      "WHERE n.DAT_NF IS NOT NULL AND n.DAT_OPERACAO IS NOT NULL "
                      "AND substr(n.DAT_NF, 1, 10) <> substr(n.DAT_OPERACAO, 1, 10) "
                      "AND (n.COD_TIPO_OPERACAO_NF = '%2' OR (n.COD_TIPO_OPERACAO_NF = '%3' AND "
                      "p.COD_CATEGORIA_PESSOA IN (%4)))")
                      .arg(coluna, QStringLiteral("SPT"), QLatin1String(movement::kDistributorSale.code),
                           QLatin1String(movement::kDistributorSaleDestinations));
    // Only a note with a date up to the end of the last accepted period, or marked, may move.
    QString ultimo;
    // ultimo becomes the latest period end. With no period it stays empty, the <= test fails for
    // every dated note, and only marked notes are read.
    for (const Periodo &a : aceitos)
        ultimo = qMax(ultimo, a.fim);
    sql += QStringLiteral(" AND (min(substr(n.DAT_NF, 1, 10), substr(n.DAT_OPERACAO, 1, 10)) <= ? OR n.%1 IS NOT NULL)")
               .arg(coluna);
    // A short start reads only the notes the upgrade marked with 'P'.
    if (alcance != Alcance::Completo)
        sql += QStringLiteral(" AND n.%1 = 'P'").arg(coluna);
    struct Nota
    {
        qint64 seq;
        QString chave, emissao, saida, marca;
    };
    QVector<Nota> notas;
    QSqlQuery q = db.exec(sql, {ultimo});
    while (q.next())
        notas.append({q.value(0).toLongLong(), ledger::fileKey(false, q.value(1).toString(), q.value(4).toString(),
                                                              q.value(2).toString()),
                      q.value(2).toString(), q.value(3).toString(), q.value(5).toString()});
    q.finish();

    // Each held file's stored text is parsed at most once, and only for a note whose two dates
    // fall in different periods.
    QHash<qint64, QSet<QString>> lidos; // accepted file -> the notes it carries, read when first needed
    const auto carrega = [&](const Periodo &a) -> const QSet<QString> & {
        auto it = lidos.find(a.seq);
        if (it == lidos.end())
            it = lidos.insert(a.seq, ledger::notesOfFile(db.scalar(QStringLiteral("SELECT XML_TRANSMITIDO FROM TRANSMISSAO "
                                                                              "WHERE SEQ_TRANSMISSAO = ?"),
                                                               {a.seq})
                                                        .toString()));
        return it.value();
    };
    // Returns the first period containing the day, comparing yyyy-MM-dd texts, which order like
    // the dates; null when none contains it.
    const auto aceito = [&](const QString &data) -> const Periodo * {
        for (const Periodo &a : aceitos)
            if (data >= a.inicio && data <= a.fim)
                return &a;
        return nullptr;
    };

    int alteradas = 0;
    for (const Nota &n : notas) {
        const Periodo *pelaEmissao = aceito(n.emissao);
        const Periodo *pelaSaida = aceito(n.saida);
        // Both dates outside the accepted periods, or inside the same one: its exit date either way,
        // and no file needs reading.
        bool emissao = false;
        // With the invoice day in period A and the exit day in no period, the note stays on its
        // invoice date if A's file lists it, and otherwise counts on its exit day. With the exit
        // in A and the invoice outside, a note A's file does not list moves to its invoice date,
        // out of A. With the invoice in A and the exit in B, a listing in A gives the invoice
        // date, otherwise the exit date.
        if ((pelaEmissao || pelaSaida) && pelaEmissao != pelaSaida) {
            if (pelaEmissao && carrega(*pelaEmissao).contains(n.chave))
                emissao = true;
            else if (!(pelaSaida && carrega(*pelaSaida).contains(n.chave)))
                emissao = pelaSaida && !pelaEmissao;
        }
        // The new mark is compared with the stored one, read through ifnull(..., ''), so an
        // unchanged note is skipped without a write.
        const QString marca = emissao ? QLatin1String(movement::kNoteDatedByInvoice) : QString();
        if (marca == n.marca)
            continue;
        // A note counting on its exit date gets NULL rather than an empty text.
        altera(db, QStringLiteral("UPDATE NOTA_FISCAL SET %1 = ? WHERE SEQ_NOTA_FISCAL = ?").arg(coluna),
               {emissao ? QVariant(marca) : QVariant(), n.seq});
        // A note only unmarked ('P') counted on its exit date already.
        if (emissao || n.marca == QLatin1String(movement::kNoteDatedByInvoice))
            ++alteradas;
    }
    // A mark left on a note that is no longer such a note (its dates or destination changed since).
    altera(db, QStringLiteral("UPDATE NOTA_FISCAL SET %1 = NULL WHERE %1 = 'P'").arg(coluna));
    return alteradas;
}

int dataNotaAntiga(Database &db)
{
    // Follows the same pattern as dataPerdaAntiga with a 2000 cut-off; its count marks the
    // rebuild.
    return altera(db, QStringLiteral("UPDATE NOTA_FISCAL SET DAT_NF = DAT_OPERACAO "
                                      "WHERE DAT_NF < '2000-01-01' AND DAT_NF IS NOT DAT_OPERACAO"));
}

// ---- The steps in their order ------------------------------------------------------------------

struct Passo
{
    // The number shown in failure messages; gaps in the sequence are allowed.
    int numero;
    const char *descricao;
    std::function<int(Database &)> executa; // rows of the books changed
};

// The step number of the ledger rebuild that ends the upgrade.
constexpr int PassoRecalculo = 60;

int referencia(Database &db, void (*f)(Database &))
{
    // Adapts a reference-row function, which returns nothing, to the step signature, so reference
    // rows never count as book changes.
    f(db);
    return 0;
}

} // namespace

QString nomeLogDuplicidade(const QDateTime &quando)
{
    // The time is written without colons, in yyyy-MM-dd HHmmss form, so it can be part of a file
    // name.
    return QStringLiteral("Log duplicidade produtos - ") + quando.toString(QStringLiteral("yyyy-MM-dd HHmmss"))
           + QStringLiteral(".txt");
}

void marcaRecalculo()
{
    // Any value other than versaoRecalculoEstoque() under this key makes the next unforced check
    // in recalculaEstoqueSeNecessario rebuild.
    Configuracao::abre().writeString(Configuracao::SecSistema, Configuracao::KeyRecalcularEstoqueVersao,
                                     MarcadorRecalcular);
}

Unificacao unificaProdutosDuplicados(Database &db)
{
    // The products of every registration held by more than one, in a fixed order: registration,
    // then key. Products without a registration are not duplicates of each other.
    const QString lista = QStringLiteral(
        "SELECT SEQ_PRODUTO, NUM_REG_MIN_SAUDE, DES_PRODUTO, DES_APRESENTACAO FROM PRODUTO "
        "WHERE NUM_REG_MIN_SAUDE IN (SELECT NUM_REG_MIN_SAUDE FROM PRODUTO "
        "WHERE trim(ifnull(NUM_REG_MIN_SAUDE, '')) <> '' GROUP BY NUM_REG_MIN_SAUDE HAVING count(*) > 1) "
        "ORDER BY NUM_REG_MIN_SAUDE, SEQ_PRODUTO LIMIT 1");
    RastroSql::grava(ArquivoSqlDuplicados, lista);

    Unificacao u;
    // All deletions and merges share this one transaction, which is committed only after the loop.
    Transaction tx(db);
    // The LIMIT 1 query is rerun on each pass and picks the first remaining duplicate. Each pass
    // removes either that product or every other holder of its registration, so the loop ends.
    // Example: products 5 (no movements), 8 and 9 share a registration. Pass one deletes 5, pass
    // two keeps 8 and merges 9 into it, and the registration is left with a single holder.
    for (;;) {
        QSqlQuery l = db.exec(lista);
        if (!l.next())
            break;
        const int p = l.value(0).toInt();
        const QString registro = l.value(1).toString();
        const QString chave = QString::number(p);
        const QString descricao = registro + u' ' + l.value(2).toString() + u' ' + l.value(3).toString();
        l.finish();

        u.log << QStringLiteral("Produto ") + descricao + QStringLiteral(" está duplicado. (") + chave + u')';
        // The registrations file is rewritten on each pass with the whole log so far.
        gravaTexto(arquivoNaPasta(ArquivoRegistrosDuplicados), u.log.join(u'\n') + u'\n');

        const int movimentos =
            db.scalar(QStringLiteral("SELECT (SELECT count(*) FROM INVENTARIO WHERE SEQ_PRODUTO = ?) "
                                     "+ (SELECT count(*) FROM NOTA_FISCAL_ITEM WHERE SEQ_PRODUTO = ?) "
                                     "+ (SELECT count(*) FROM SAIDA_PRODUTO_PERDA WHERE SEQ_PRODUTO = ?)"),
                      {p, p, p})
                .toInt();
        // A duplicate without inventory, note items or losses is simply deleted along with its
        // stock rows; only deleted stock rows count as a book change.
        if (movimentos == 0) {
            u.log << QStringLiteral("Produto ") + descricao + QStringLiteral(" foi excluído. (") + chave
                         + QStringLiteral(") não possui movimentação.");
            if (altera(db, QStringLiteral("DELETE FROM ESTOQUE WHERE SEQ_PRODUTO = ?"), {p}) > 0)
                u.livroAlterado = true;
            altera(db, QStringLiteral("DELETE FROM PRODUTO WHERE SEQ_PRODUTO = ?"), {p});
            continue;
        }

        // The others are read completely, and the query finished, before any of them is changed.
        QList<std::tuple<int, QString, QString>> outros;
        QSqlQuery q = db.exec(QStringLiteral("SELECT SEQ_PRODUTO, DES_PRODUTO, DES_APRESENTACAO FROM PRODUTO "
                                             "WHERE NUM_REG_MIN_SAUDE = ? AND SEQ_PRODUTO <> ? ORDER BY SEQ_PRODUTO"),
                              {registro, p});
        while (q.next())
            outros.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()});
        q.finish();

        for (const auto &[outro, nome, apresentacao] : outros) {
            u.livroAlterado = true;
            u.log << QStringLiteral("Produto ") + registro + u' ' + nome + u' ' + apresentacao
                         + QStringLiteral(" foi excluído. (") + QString::number(outro) + QStringLiteral(" duplicado com ")
                         + chave + u')';
            // A batch the survivor already holds takes the quantity (batches compare as the unique
            // index does, without regard to case or accents); any other batch moves over.
            QList<std::tuple<int, QVariant, qint64>> lotes;
            QSqlQuery inv = db.exec(
                QStringLiteral("SELECT SEQ_INVENTARIO, NUM_LOTE, ifnull(QTD_PRODUTO, 0) FROM INVENTARIO "
                               "WHERE SEQ_PRODUTO = ? ORDER BY SEQ_INVENTARIO"),
                {outro});
            while (inv.next())
                lotes.append({inv.value(0).toInt(), inv.value(1), inv.value(2).toLongLong()});
            inv.finish();
            // A NULL batch never matches NUM_LOTE = ?, so such a row always moves to the survivor
            // instead of being summed.
            for (const auto &[seq, lote, quantidade] : lotes) {
                const QVariant existente = db.scalar(
                    QStringLiteral("SELECT SEQ_INVENTARIO FROM INVENTARIO WHERE SEQ_PRODUTO = ? AND NUM_LOTE = ?"),
                    {p, lote});
                // Summing into the survivor's batch and deleting the duplicate's row keeps one row
                // per product and batch.
                if (existente.isValid()) {
                    altera(db, QStringLiteral("UPDATE INVENTARIO SET QTD_PRODUTO = ifnull(QTD_PRODUTO, 0) + ? "
                                               "WHERE SEQ_INVENTARIO = ?"),
                            {quantidade, existente});
                    altera(db, QStringLiteral("DELETE FROM INVENTARIO WHERE SEQ_INVENTARIO = ?"), {seq});
                } else {
                    altera(db, QStringLiteral("UPDATE INVENTARIO SET SEQ_PRODUTO = ? WHERE SEQ_INVENTARIO = ?"),
                            {p, seq});
                }
            }
            u.log << QStringLiteral("\t- Inventário foi atualizado");
            altera(db, QStringLiteral("UPDATE SAIDA_PRODUTO_PERDA SET SEQ_PRODUTO = ? WHERE SEQ_PRODUTO = ?"),
                    {p, outro});
            u.log << QStringLiteral("\t- Saída Perda foi atualizado.");
            altera(db, QStringLiteral("UPDATE NOTA_FISCAL_ITEM SET SEQ_PRODUTO = ? WHERE SEQ_PRODUTO = ?"), {p, outro});
            u.log << QStringLiteral("\t- Movimentações foram atualizadas.");
            // The duplicate's stock rows are deleted, not moved. livroAlterado, set for every
            // merged duplicate, makes the merge step report a change and mark the rebuild.
            altera(db, QStringLiteral("DELETE FROM ESTOQUE WHERE SEQ_PRODUTO = ?"), {outro});
            altera(db, QStringLiteral("DELETE FROM PRODUTO WHERE SEQ_PRODUTO = ?"), {outro});
        }
    }
    tx.commit();
    // The timestamped log file is written only when at least one duplicate was found.
    if (!u.log.isEmpty())
        gravaTexto(arquivoNaPasta(nomeLogDuplicidade(Clock::now())), u.log.join(u'\n') + u'\n');
    return u;
}

Recalculo recalculaEstoqueSeNecessario(Database &db, bool forcar, const ProgressCallback &progresso)
{
    const QString marcador =
        Configuracao::abre().readString(Configuracao::SecSistema, Configuracao::KeyRecalcularEstoqueVersao);
    // The first establishment by NUM_PESSOA supplies the inventory date and the distributor flag.
    // Without one, both values read as empty, so the date ends up null and the flag false.
    QSqlQuery est = db.exec(QStringLiteral("SELECT DAT_INVENTARIO, SIT_DISTRIBUIDOR FROM PESSOA "
                                           "WHERE COD_CATEGORIA_PESSOA = 'EST' ORDER BY NUM_PESSOA LIMIT 1"));
    const bool temEstabelecimento = est.next();
    const QDate inventario = QDate::fromString(est.value(0).toString().left(10), QStringLiteral("yyyy-MM-dd"));
    // A date before 1900 counts as no inventory date.
    Estabelecimento.DatInventario =
        inventario.isValid() && inventario.year() >= 1900 ? inventario.startOfDay() : QDateTime();
    // A distributor keeps its ledger without an inventory date: it books every movement.
    Estabelecimento.SitDistribuidor = temEstabelecimento && est.value(1).toString() == QLatin1String("S");
    est.finish();
    // These fields are refreshed before the ledger's range is asked; an inactive range returns
    // SemInventario without rebuilding.
    if (!ledger::currentRange().active)
        return Recalculo::SemInventario;

    const bool vazio = !db.scalar(QStringLiteral("SELECT 1 FROM ESTOQUE LIMIT 1")).isValid();
    // Unless forced, the rebuild is skipped only when ESTOQUE has rows, the stored marker equals
    // the current version and the file holds no rebuild mark; any one of these failing leads to a
    // rebuild.
    if (!forcar && !vazio && marcador == Configuracao::versaoRecalculoEstoque() && !ledger::rebuildDue(db))
        return Recalculo::EmDia;

    // The ledger's routines work on the program's connection.
    Database *anterior = Database::current();
    // Database::current is swapped for the duration and put back on both the normal and the
    // exception path.
    Database::setCurrent(&db);
    try {
        RecalculaEstoque(0, progresso);
        Database::setCurrent(anterior);
    } catch (const std::exception &e) {
        Database::setCurrent(anterior);
        // A damaged file is not a failed rebuild that the next start retries: the caller repairs it.
        if (DbError::damaged(e))
            throw;
        // Any other failure is shown to the user and returns Falhou without writing the
        // recalculated marker.
        const auto *erro = dynamic_cast<const Error *>(&e);
        Dialogs::instance().message(Dialogs::Icon::Error, QStringLiteral("QUIVAREL"),
                                    MsgErroRecalculo + (erro ? erro->message() : QString::fromLocal8Bit(e.what())));
        return Recalculo::Falhou;
    }
    // The marker is written only after a rebuild that did not throw.
    Configuracao::gravaEstoqueRecalculado();
    Dialogs::instance().message(Dialogs::Icon::Information, QStringLiteral("QUIVAREL"), MsgFimAtualizacaoEstoque);
    return Recalculo::Recalculado;
}

Resultado executa(Database &db, const ProgressCallback &progresso, Alcance alcance)
{
    Resultado r;
    // The progress text starts as MsgVerificando and switches to MsgAguarde once the CID table has
    // been loaded.
    QString mensagem = MsgVerificando;
    int posicao = 0;
    const auto informa = [&](const QString &texto, int pos, int total) {
        if (progresso)
            progresso(texto, pos, total);
    };
    informa(mensagem, 0, TotalProgresso);

    // Migrations run before every step, outside the step transactions.
    r.migracoes = Esquema::atualiza(db);
    // A file of an older structure was written without the lists the short clean-ups rely on.
    if (r.migracoes > 0)
        alcance = Alcance::Completo;

    const auto cid = [&](Database &d) {
        const int semente = linhasDaSemente(kSementeCid);
        // The table is loaded only when it holds fewer rows than the seed: a seed of 5 non-blank
        // lines expects 4 rows. The step returns 0, so loading never marks the rebuild.
        if (d.scalar(QStringLiteral("SELECT count(*) FROM CID10")).toInt() >= semente)
            return 0;
        informa(MsgCriandoCid, 0, 0);
        Esquema::carregaSemente(d, QStringLiteral("CID10"), kSementeCid, true);
        mensagem = MsgAguarde;
        return 0;
    };
    // The merge step reports at most 1, which is enough to mark the rebuild when any book row
    // changed.
    const auto merge = [&](Database &d) { return unificaProdutosDuplicados(d).livroAlterado ? 1 : 0; };

    // The steps run in this order; their numbers appear in failure messages and need not be
    // consecutive.
    const Passo passos[] = {
        {1, "data da perda anterior a 1900", dataPerdaAntiga},
        {4, "perdas sem quantidade ou sem data", perdasInvalidas},
        {7, "unidades de medida", [](Database &d) { return referencia(d, unidadesMedida); }},
        {12, "tipo de receituário 5 e motivo de perda 9", [](Database &d) { return referencia(d, receituarioEPerda); }},
        {16, "tipo das transmissões", tipoTransmissao},
        {20, "unidade dos produtos pela apresentação", unidadePelaApresentacao},
        {21, "transmissões sem início do período", transmissaoSemInicio},
        {22, "paciente das vendas de uso veterinário", pacienteVeterinario},
        {24, "pessoas sem nome", pessoasSemNome},
        {25, "resultado das transmissões aceitas", resultadoTransmissaoAceita},
        {28, "registro 1.0023.0081.002-6", registroCorrigido},
        {30, "produtos com registro duplicado", merge},
        {33, "tabela CID", cid},
        {36, "entradas por transferência de filial", transferenciaDeFilial},
        {38, "operação Saída por Devolução", [](Database &d) { return referencia(d, operacaoDevolucao); }},
        {39, "substâncias DCB", [](Database &d) { return referencia(d, dcbMantidas); }},
        {42, "motivo de perda 10", [](Database &d) {
             tipoPerda(d, 10, QStringLiteral("Devolução ao Fornecedor/Distribuidora"));
             return 0;
         }},
        {46, "erros das transmissões validadas", errosTransmissaoAceita},
        {53, "vínculos da importação de vendas", vinculosJson},
        {55, "categoria Laboratório", [](Database &d) { return referencia(d, categoriaLaboratorio); }},
        {57, "notas pela data dos arquivos aceitos",
         [&](Database &d) { return notasPelosArquivosAceitos(d, alcance); }},
        {59, "data da nota anterior a 2000", dataNotaAntiga},
    };

    // A step's error is recorded with its number and description, taking an Error's own message or
    // any other exception's what() text; once set, danificado stays true.
    const auto falhou = [&r](int passo, const QString &descricao, const std::exception &e) {
        const auto *erro = dynamic_cast<const Error *>(&e);
        r.danificado = r.danificado || DbError::damaged(e);
        r.falhas.append({passo, descricao, erro ? erro->message() : QString::fromLocal8Bit(e.what())});
    };
    for (const Passo &passo : passos) {
        try {
            // Each step has its own transaction, so a failing step leaves the earlier steps'
            // commits in place.
            Transaction tx(db);
            const int alterados = passo.executa(db);
            // The rebuild is due from the same commit as the rows the ledger reads.
            if (alterados > 0)
                ledger::markRebuildDue(db);
            tx.commit();
            if (alterados > 0)
                r.livroAlterado = true;
        } catch (const std::exception &e) {
            falhou(passo.numero, QString::fromUtf8(passo.descricao), e);
        }
        // Progress advances for every step, failed or not.
        informa(mensagem, ++posicao, TotalProgresso);
        // Nothing more is written into a damaged file, nor the ledger rebuilt from it.
        if (r.danificado)
            break;
    }

    if (!r.danificado) {
        // The failed steps are said here; a damaged file is the caller's to check and repair.
        if (!r.falhas.isEmpty()) {
            QString texto = MsgPassosComFalha;
            for (const Falha &f : r.falhas)
                texto += QStringLiteral("Passo %1 (%2): %3\n\r").arg(f.passo).arg(f.descricao, f.erro);
            MostraErro(texto);
        }

        // A migration or a clean-up that changed what the ledger reads marked its rebuild in the
        // file, in its own commit: this start or, cut short, any later one rebuilds.
        try {
            // Only a damaged-file error is caught here, recorded under PassoRecalculo; any other
            // error from the check goes to the caller.
            r.recalculo = recalculaEstoqueSeNecessario(db, false, progresso);
        } catch (const std::exception &e) {
            if (!DbError::damaged(e))
                throw;
            falhou(PassoRecalculo, QStringLiteral("recálculo do estoque"), e);
            r.recalculo = Recalculo::Falhou;
        }
    }
    informa(MsgValidando, 0, 0);
    return r;
}

Abertura abreBanco(const QString &caminho, std::unique_ptr<Database> &banco,
                   const std::function<void()> &restauraCopiaLocal)
{
    try {
        // Only a DbError is handled; any other exception from opening reaches the caller.
        banco = Database::open(caminho, Database::OpenMode::ExistingOnly);
        return Abertura::Aberto;
    } catch (const DbError &e) {
        banco.reset();
        Informa(e.message(), QStringLiteral("Informação"));
        // Every open error except NotADatabase ends the program after its message; NotADatabase
        // first asks whether to recover a copy.
        if (e.kind() != DbError::Kind::NotADatabase || !Confirma(PerguntaRecuperarCopia))
            return Abertura::Encerrar;
    }
    // The unreadable file is kept in the system folder as "<database base name> yyyy-MM-dd
    // HHmmss.err"; an existing copy of that name is not overwritten.
    const QString copia = arquivoNaPasta(QFileInfo(Sistema.ArquivoBanco).completeBaseName() + u' '
                                         + Clock::now().toString(QStringLiteral("yyyy-MM-dd HHmmss"))
                                         + QStringLiteral(".err"));
    if (QFile::exists(caminho) && !QFile::exists(copia))
        QFile::copy(caminho, copia);
    // Restaurado is returned whether or not a restore callback was given.
    if (restauraCopiaLocal)
        restauraCopiaLocal();
    return Abertura::Restaurado;
}

} // namespace AtualizacaoBanco
