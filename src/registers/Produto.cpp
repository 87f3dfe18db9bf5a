/*
 * Free functions over a Database hold the medicine register's rules; a window calls them and shows
 * what they return. The save check tests the DCB, then the class, then the registration, and stops
 * at the first failure. The remaining functions count references, turn the maker's answer into
 * field values and run the advisory ANVISA check. The bulk marking and the default-values script
 * each run their statements inside one Transaction and commit only after the last statement. Each
 * query binds its values; the only text spliced into SQL is a marking column name, which must
 * first pass ColunaMarcavel.
 */
#include "registers/Produto.h"

#include "frame/Funcoes.h"
#include "platform/Errors.h"
#include "platform/db/Database.h"

#include <QFile>

namespace {

// An empty text is not all digits, so empty input goes to each caller's fallback.
bool somenteDigitos(const QString &texto)
{
    if (texto.isEmpty())
        return false;
    for (const QChar c : texto)
        if (!c.isDigit())
            return false;
    return true;
}

QString cincoDigitos(const QString &digitos)
{
    bool ok = false;
    // A digit string too long for qlonglong fails to parse and gives an empty result. The width of
    // 5 is a minimum: "123456" stays "123456".
    const qlonglong n = digitos.toLongLong(&ok);
    return ok ? QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0')) : QString();
}

} // namespace

QString CodigoDcbProduto(const QString &texto)
{
    const QString t = texto.trimmed();
    return somenteDigitos(t) ? cincoDigitos(t) : QString();
}

QString CodigoDcbCadastro(const QString &texto)
{
    // The leading "0" turns an empty box into "0", which pads to "00000"; "12" becomes "012" and
    // then "00012". Any non-digit also falls back to "00000".
    const QString t = QStringLiteral("0") + texto.trimmed();
    return somenteDigitos(t) ? cincoDigitos(t) : QStringLiteral("00000");
}

QVariant DescricaoDcb(Database &db, const QString &codigo)
{
    // An empty code is never looked up. It gives the same null result as a code that does not
    // exist.
    if (codigo.isEmpty())
        return {};
    QSqlQuery q = db.exec(QStringLiteral("SELECT DES_DCB FROM DCB WHERE COD_DCB = ?"), {codigo});
    return q.next() ? QVariant(q.value(0).toString()) : QVariant();
}

QString ProdutoDoRegistro(Database &db, const QString &registro, qint64 excetoSeqProduto)
{
    // Of several products with the registration, the one with the lowest SEQ_PRODUTO is named.
    QSqlQuery q = db.exec(QStringLiteral("SELECT PRODUTO_APRESENTACAO FROM vw_produto WHERE NUM_REG_MIN_SAUDE = ? "
                                         "AND SEQ_PRODUTO <> ? ORDER BY SEQ_PRODUTO LIMIT 1"),
                          {registro, excetoSeqProduto});
    return q.next() ? q.value(0).toString() : QString();
}

VerificacaoProduto VerificaGravacaoProduto(Database &db, const GravacaoProduto &produto, bool distribuidor)
{
    VerificacaoProduto r;
    // A distributor's class is forced to "2" before the class test, so a distributor never fails
    // that test. r.classe is filled even when a check fails.
    r.classe = distribuidor ? QStringLiteral("2") : produto.classe;
    if (!produto.codDcb.isEmpty() && DescricaoDcb(db, produto.codDcb).isNull()) {
        r.mensagem = MsgDcbNaoExiste;
        r.foco = VerificacaoProduto::Foco::Dcb;
        return r;
    }
    if (r.classe.trimmed().isEmpty()) {
        r.mensagem = MsgInformeClasse;
        r.foco = VerificacaoProduto::Foco::Classe;
        return r;
    }
    // The registration is compared as typed, mask characters included. Excluding seqProduto keeps
    // a record from matching itself when it is saved again.
    const bool outro = db.scalar(QStringLiteral("SELECT count(*) FROM PRODUTO WHERE NUM_REG_MIN_SAUDE = ? AND SEQ_PRODUTO <> ?"),
                                 {produto.registro, produto.seqProduto})
                           .toInt()
                       > 0;
    if (outro) {
        r.mensagem = QStringLiteral("Número de registro ") + produto.registro + QStringLiteral(" já cadastrado para o produto ")
                     + ProdutoDoRegistro(db, produto.registro, produto.seqProduto);
        r.foco = VerificacaoProduto::Foco::Registro;
    }
    return r;
}

bool RegistroCom13Digitos(const QString &registro) { return SomenteNumeros(registro).size() == 13; }

int ItensDoProduto(Database &db, qint64 seqProduto)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) AS QTD FROM NOTA_FISCAL_ITEM WHERE SEQ_PRODUTO = ?"), {seqProduto}).toInt();
}

QString MensagemBloqueioProduto(const QString &nomeUsuario)
{
    return nomeUsuario + QStringLiteral("!") + QuebraLinha + QuebraLinha + QStringLiteral("Os campos:") + QuebraLinha
           + QStringLiteral("1) Nº do Registro no Ministério da Saúde;") + QuebraLinha
           + QStringLiteral("2) Unidade de Medida;") + QuebraLinha + QuebraLinha
           + QStringLiteral("não poderão ser alterados porque o medicamento possui movimentação.");
}

bool ProdutoReferenciado(Database &db, qint64 seqProduto)
{
    // Inventory rows keep the product too (the database refuses the delete): the same refusal.
    for (const char *tabela : {"NOTA_FISCAL_ITEM", "SAIDA_PRODUTO_PERDA", "INVENTARIO"})
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE SEQ_PRODUTO = ?").arg(QLatin1String(tabela)), {seqProduto})
                .toInt()
            > 0)
            return true;
    return false;
}

QVariantMap CamposMedicamentoRemoto(const ctGetMedicamentoReturn &r)
{
    // SEQ_TIPO_PRODUTO is always 1, and the name and presentation are stored trimmed even when
    // empty.
    QVariantMap campos{{QStringLiteral("DES_PRODUTO"), r.des_medicamento.trimmed()},
                       {QStringLiteral("DES_APRESENTACAO"), r.des_apresentacao.trimmed()},
                       {QStringLiteral("SEQ_TIPO_PRODUTO"), 1}};
    // Blank answer fields are skipped, so they never overwrite what the record already holds.
    const auto seHouver = [&](const char *campo, const QString &valor) {
        if (!valor.trimmed().isEmpty())
            campos.insert(QLatin1String(campo), valor.trimmed());
    };
    seHouver("COD_DCB", r.cod_dcb);
    seHouver("COD_BARRA", r.cod_barra);
    seHouver("SIT_BMPO", r.sit_bmpo);
    seHouver("SIT_RMNRA", r.sit_rmnr_a);
    seHouver("SIT_RMNRB", r.sit_rmnr_b);
    bool unidadeNumerica = false;
    // " 3 " gives 3. "UN" or an empty unit fails toInt, so COD_UNIDADE_MEDIDA is left out.
    const int unidade = r.cod_unidade_medida.trimmed().toInt(&unidadeNumerica);
    if (unidadeNumerica)
        campos.insert(QStringLiteral("COD_UNIDADE_MEDIDA"), unidade);
    seHouver("SIT_USO_PROLONGADO", r.sit_uso_prolongado);
    seHouver("SIT_ANVISA", r.sit_validado_anvisa);
    return campos;
}

QString PerguntaMedicamentoEncontrado(const ctGetMedicamentoReturn &r)
{
    // The name and presentation are shown untrimmed, unlike in CamposMedicamentoRemoto.
    return QStringLiteral("Encontrado: ") + r.des_medicamento + u' ' + r.des_apresentacao + QuebraLinha + QuebraLinha
           + QStringLiteral("Confirma ?");
}

void validarRegMs(const QString &registro, TMedicamentoAnvisa &resultado, const std::function<void()> &foco)
{
    // Reset first, so a missing connection or a thrown error leaves Encontrado false for the
    // caller.
    resultado.Encontrado = false;
    try {
        // Without a connection to the ANVISA page, nothing is shown and nothing is checked.
        if (!VerificaConexaoWeb(QStringLiteral("https://sngpc.anvisa.gov.br/consultaMedicamento/index.asp")))
            return;
        ValidaMedicamentoAnvisa(registro, resultado);
        if (resultado.Encontrado) {
            Informa(QStringLiteral("Medicamento foi validado com SUCESSO!") + QuebraLinha
                    + QStringLiteral("Ele poderá ser movimentado normalmente"));
            if (foco) {
                // The focus callback is guarded on its own, so its failure cannot turn the success
                // message already shown into a silent failure.
                try {
                    foco();
                } catch (...) {
                }
            }
        } else {
            Informa(QStringLiteral("O medicamento ") + FormataRegistroMS(registro)
                    + QStringLiteral(" não existe na base de dados da Anvisa ou o serviço de validação está sem conexão no "
                                     "momento, no entanto, o mesmo poderá ser movimentado normalmente mas o XML poderá "
                                     "não ser aceito caso o motivo seja de inexistência."));
        }
    } catch (...) {
        // The check is advisory: a failure leaves the product as it was.
    }
}

bool ColunaMarcavel(const QString &coluna)
{
    static const QStringList colunas{QStringLiteral("SIT_BMPO"), QStringLiteral("SIT_RMNRA"), QStringLiteral("SIT_RMNRB"),
                                     QStringLiteral("COD_DCB")};
    return colunas.contains(coluna, Qt::CaseInsensitive);
}

void MarcaProdutos(Database &db, const QString &coluna, const QVariant &valor, const QList<qint64> &chaves)
{
    // A column name cannot be bound, so it is spliced into the statement; only the four listed
    // names, in any case, get that far.
    if (!ColunaMarcavel(coluna))
        throw Error(QStringLiteral("Coluna não pode ser marcada: ") + coluna);
    Transaction tx(db);
    // Keys go in groups that stay under SQLite's limit of bound values.
    constexpr qsizetype grupo = 500;
    // Each UPDATE binds the value plus at most 500 keys. For example, 1200 keys give groups of
    // 500, 500 and 200, which is three statements. An empty key list runs none and commits
    // nothing.
    for (qsizetype inicio = 0; inicio < chaves.size(); inicio += grupo) {
        const QList<qint64> parte = chaves.mid(inicio, grupo);
        QStringList marcas;
        QVariantList valores{valor};
        for (qint64 k : parte) {
            marcas << QStringLiteral("?");
            valores << k;
        }
        db.exec(QStringLiteral("UPDATE PRODUTO SET %1 = ? WHERE SEQ_PRODUTO IN (%2)").arg(coluna.toUpper(), marcas.join(u',')),
                valores);
    }
    // Reached only when every group ran; a throwing exec skips the commit.
    tx.commit();
}

QString PerguntaMarcarTodos(bool marcar, const QString &tituloColuna)
{
    return (marcar ? QStringLiteral("Deseja <B>MARCAR</B> todos os medicamentos da coluna ")
                   : QStringLiteral("Deseja <b>DESMARCAR</b> todos os medicamentos da coluna "))
           + tituloColuna + QStringLiteral("?");
}

QString PerguntaAlterarDcb(const QString &codigo, const QString &descricao)
{
    return QStringLiteral("Atenção, deseja alterar o DCB de TODOS os produtos selecionados para:") + QuebraLinha + QuebraLinha
           + codigo + QStringLiteral(" - ") + descricao + QStringLiteral("?");
}

ResultadoScript ExecutaScriptPadrao(Database &db, const QString &arquivo, const std::function<void(int, int)> &progresso)
{
    ResultadoScript r;
    QFile f(arquivo);
    // A missing or unreadable file returns with encontrado false and nothing run.
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return r;
    r.encontrado = true;
    // trimmed() below drops a trailing '\r', so CRLF files behave like LF files.
    const QStringList linhas = QString::fromUtf8(f.readAll()).split(u'\n');
    Transaction tx(db);
    for (int i = 0; i < linhas.size(); ++i) {
        // Progress is reported before blank lines are skipped, so the total counts every line,
        // including the empty one after a final newline.
        if (progresso)
            progresso(i + 1, int(linhas.size()));
        const QString linha = linhas[i].trimmed();
        if (linha.isEmpty())
            continue;
        // A failing line is recorded and the run goes on, so a single pass reports every bad line.
        try {
            db.exec(linha);
        } catch (const Error &e) {
            r.erros << QStringLiteral("Erro na linha ") + QString::number(i + 1) + QStringLiteral(": ") + linha + u' '
                           + e.message();
        }
    }
    // A single error leaves the transaction uncommitted and aplicado false.
    if (r.erros.isEmpty()) {
        tx.commit();
        r.aplicado = true;
    }
    return r;
}

QString MensagemScriptNaoEncontrado(const QString &arquivo)
{
    return QStringLiteral("Arquivo de atualização ") + arquivo + QStringLiteral(" não encontrado.");
}
