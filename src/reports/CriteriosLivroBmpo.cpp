/*
 * A smaller set of the same criteria helpers: dates read in fixed day/month/year formats, a period
 * check without an exercise, digit detection, a single-row technical-responsible lookup and a JPEG
 * test by content.
 */
#include "reports/CriteriosLivroBmpo.h"

#include "platform/db/Database.h"

#include <QBuffer>
#include <QImageReader>
#include <QSqlQuery>

namespace relatorios {

QDate dataDoTexto(const QString &texto)
{
    const QString t = texto.trimmed();
    // Only four-digit years are accepted: "05/03/2024" and "5/3/2024" give a date, "05/03/24"
    // gives none.
    QDate d = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("d/M/yyyy"));
    return d;
}

std::optional<FalhaCriterio> verificaPeriodo(const QString &dataInicial, const QString &dataFinal)
{
    using C = FalhaCriterio::Caixa;
    const QDate inicio = dataDoTexto(dataInicial);
    if (!inicio.isValid())
        return FalhaCriterio{MsgDataInicialInvalida, C::Informacao, QStringLiteral("fldDataInicial")};
    const QDate fim = dataDoTexto(dataFinal);
    if (!fim.isValid())
        return FalhaCriterio{MsgDataFinalInvalida, C::Informacao, QStringLiteral("fldDataFinal")};
    // Equal dates pass; only a start strictly after the end fails.
    if (inicio > fim)
        return FalhaCriterio{MsgDataFinalMenor, C::Informacao, QStringLiteral("fldDataFinal")};
    return std::nullopt;
}

bool semDigitos(const QString &texto)
{
    // An empty text returns true.
    for (QChar c : texto)
        if (c.isDigit())
            return false;
    return true;
}

std::optional<ResponsavelTecnico> responsavelTecnico(Database &db, qint64 numPessoa)
{
    QString sql = QStringLiteral(
        "SELECT PESSOA.NOM_PESSOA, PESSOA.NUM_DOCUMENTO, UF.NOM_UF FROM PESSOA "
        "INNER JOIN UF ON PESSOA.COD_UF_ORGAO_EMISSOR = UF.COD_UF WHERE PESSOA.COD_CATEGORIA_PESSOA = 'RET'");
    QVariantList valores;
    if (numPessoa > 0) {
        sql += QStringLiteral(" AND PESSOA.NUM_PESSOA = ?");
        valores << numPessoa;
    }
    QSqlQuery q = db.exec(sql + QStringLiteral(" ORDER BY PESSOA.NUM_PESSOA LIMIT 1"), valores);
    if (!q.next())
        return std::nullopt;
    // The columns map in order onto nome, documento and uf.
    return ResponsavelTecnico{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
}

bool ehJpeg(const QByteArray &dados)
{
    // A header test on the JPEG signature runs first, and QImageReader must also accept the data.
    if (!dados.startsWith("\xFF\xD8\xFF"))
        return false;
    QBuffer buffer;
    buffer.setData(dados);
    QImageReader leitor(&buffer, "jpeg");
    return leitor.canRead();
}

} // namespace relatorios
