/*
 * Implements the rules shared by the exit and loss windows. It judges a quantity, builds a
 * product's display text, and reads a product's text and unit from PRODUTO. It sets a unit on a
 * product only while it has none, finds a window's settings in kJanelasSaida by operation code,
 * and reads a destination from PESSOA. Each function stands alone and keeps no state, and each
 * database function runs a single statement through Database.
 */
#include "stock/RegrasSaida.h"

#include "platform/Errors.h"
#include "platform/db/Database.h"

#include <QSqlQuery>

namespace saida {

Quantidade avaliaQuantidade(int quantidade)
{
    if (quantidade <= 0)
        return Quantidade::Zero;
    // For example, 100 gives Confirmar, while 1 and 99 give Aceita.
    return quantidade > 99 ? Quantidade::Confirmar : Quantidade::Aceita;
}

QString textoProduto(const QVariant &desProduto, const QVariant &desApresentacao)
{
    if (desProduto.isNull() && desApresentacao.isNull())
        return QStringLiteral("???");
    return desProduto.toString() + u' ' + desApresentacao.toString();
}

ProdutoSaida produto(Database &db, qint64 seqProduto)
{
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT DES_PRODUTO, DES_APRESENTACAO, COD_UNIDADE_MEDIDA FROM PRODUTO WHERE SEQ_PRODUTO = ?"),
        {seqProduto});
    if (!q.next())
        return {textoProduto({}, {}), 0, false};
    return {textoProduto(q.value(0), q.value(1)), q.value(2).toInt(), true};
}

void gravaUnidadeProduto(Database &db, qint64 seqProduto, int codUnidade)
{
    // The WHERE clause writes only while the unit is null or 0, so later exits never replace a
    // unit already set.
    db.exec(QStringLiteral("UPDATE PRODUTO SET COD_UNIDADE_MEDIDA = ? WHERE SEQ_PRODUTO = ? "
                           "AND (COD_UNIDADE_MEDIDA IS NULL OR COD_UNIDADE_MEDIDA = 0)"),
            {codUnidade, seqProduto});
}

const JanelaSaida &janelaSaida(const QString &codigo)
{
    for (const JanelaSaida &j : kJanelasSaida)
        if (codigo.compare(QLatin1String(j.codigo), Qt::CaseInsensitive) == 0)
            return j;
    // The code is matched case-insensitively; an unknown one throws instead of falling back to a
    // default window.
    throw Error(QStringLiteral("Tipo de saída desconhecido: ") + codigo);
}

Destino destino(Database &db, qint64 numPessoa)
{
    if (numPessoa <= 0)
        return {};
    QSqlQuery q =
        db.exec(QStringLiteral("SELECT NUM_CPF_CNPJ, NOM_PESSOA FROM PESSOA WHERE NUM_PESSOA = ?"), {numPessoa});
    if (!q.next())
        return {};
    return {q.value(0).toString(), q.value(1).toString()};
}

} // namespace saida
