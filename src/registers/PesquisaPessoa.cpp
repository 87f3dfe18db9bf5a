#include "registers/PesquisaPessoa.h"

#include "frame/Funcoes.h"
#include "platform/Errors.h"
#include "platform/db/Database.h"

#include <QSqlQuery>
#include <algorithm>

const QStringList &CamposDocumentoPermitidos()
{
    static const QStringList campos{QStringLiteral("NUM_CPF_CNPJ"), QStringLiteral("NUM_DOCUMENTO"),
                                    QStringLiteral("NUM_CRM"), QStringLiteral("NUM_CRF")};
    return campos;
}

ConsultaPessoa MontaPesquisaPessoa(const CriteriosPesquisaPessoa &c)
{
    const QString campoDocumento = c.campoDocumento.trimmed().isEmpty() ? CampoDocumentoPadrao
                                                                        : c.campoDocumento.trimmed().toUpper();
    // A column name cannot be bound: only the known document columns are accepted.
    if (!CamposDocumentoPermitidos().contains(campoDocumento))
        throw Error(QStringLiteral("Campo de documento inválido para a pesquisa: ") + c.campoDocumento);

    ConsultaPessoa q;
    const QString filial = QStringLiteral("FIL");
    // The document of the list: council or issuer, a colon, the number (null when either is).
    const QString documento = c.categoria == filial
                                  ? QStringLiteral("NULL")
                                  : QStringLiteral("P.DES_SIGLA_ORGAO_EMISSOR || ':' || P.NUM_DOCUMENTO");
    q.sql = QStringLiteral("SELECT P.NUM_PESSOA, P.NOM_PESSOA, %1 AS NUM_DOCUMENTO, P.%2 AS DOCUMENTO_PESQUISA "
                           "FROM VW_PESSOA P WHERE P.SIT_CANCELADO = 'N'")
                .arg(documento, campoDocumento);

    const QString nome = trimBlanks(c.nome);
    if (!nome.isEmpty()) {
        q.sql += QStringLiteral(" AND ( P.NOM_PESSOA LIKE ? )");
        q.valores << nome + u'%';
        // The same prefix as a range in the names' own order, so the name index answers it (a LIKE
        // on a column with a custom collation scans the table). Wildcards typed by the user leave
        // the LIKE alone.
        if (!nome.contains(u'%') && !nome.contains(u'_')) {
            q.sql += QStringLiteral(" AND P.NOM_PESSOA >= ? AND P.NOM_PESSOA < ?");
            q.valores << nome << nome + QChar(0xFFFF);
        }
    }
    const QString cpfCnpj = trimBlanks(c.cpfCnpj);
    if (!cpfCnpj.isEmpty()) {
        q.sql += QStringLiteral(" AND ( P.%1 = ? )").arg(campoDocumento);
        q.valores << cpfCnpj;
    }
    const QString numero = trimBlanks(c.documento);
    if (!numero.isEmpty()) {
        q.sql += QStringLiteral(" AND ( P.NUM_DOCUMENTO = ? )");
        q.valores << numero;
    }
    if (!c.categoria.isEmpty()) {
        if (c.distribuidor && c.categoria != u"RET") {
            q.sql += QStringLiteral(" AND ( P.COD_CATEGORIA_PESSOA IN ('FIL', 'FOR') )");
        } else {
            q.sql += QStringLiteral(" AND ( P.COD_CATEGORIA_PESSOA = ? )");
            q.valores << c.categoria;
        }
    }
    if (c.filtroConselho == FiltroConselhoVeterinario)
        q.sql += QStringLiteral(" AND ( P.DES_SIGLA_ORGAO_EMISSOR = 'CRMV' )");
    else if (c.filtroConselho == FiltroConselhoHumano)
        q.sql += QStringLiteral(" AND ( P.DES_SIGLA_ORGAO_EMISSOR IN ('CRM', 'CRO', 'RMS') )");
    q.sql += QStringLiteral(" ORDER BY P.NOM_PESSOA");
    return q;
}

QVector<LinhaPessoa> PesquisaPessoas(Database &db, const CriteriosPesquisaPessoa &criterios)
{
    const ConsultaPessoa consulta = MontaPesquisaPessoa(criterios);
    QSqlQuery q = db.exec(consulta.sql, consulta.valores);
    QVector<LinhaPessoa> linhas;
    while (q.next())
        linhas.append(LinhaPessoa{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                                  q.value(3).toString()});
    return linhas;
}

int PosicaoPorNome(const QVector<LinhaPessoa> &linhas, const QString &prefixo)
{
    const QString chave = Database::fold(prefixo);
    if (chave.isEmpty())
        return linhas.isEmpty() ? -1 : 0;
    // The rows come in the names' folded order: the first candidate is found by halving.
    const auto it = std::partition_point(linhas.cbegin(), linhas.cend(), [&](const LinhaPessoa &l) {
        return Database::fold(l.nome).compare(chave) < 0;
    });
    if (it == linhas.cend() || !Database::fold(it->nome).startsWith(chave))
        return -1;
    return int(it - linhas.cbegin());
}
