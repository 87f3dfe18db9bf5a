/*
 * Lists the technical responsibles from VW_RESPONSAVEL_TECNICO, checks a chosen one's typed
 * password against his sealed stored one, and hands the clearing to the stock module's deletion of
 * earlier movements. confere works only on the list that responsaveis returned, so a person
 * missing from it reads as not registered.
 */
#include "stock/LimpezaMovimentacoes.h"

#include "frame/Segredos.h"
#include "platform/db/Database.h"
#include "stock/Estoque.h"

#include <QSqlQuery>

namespace limpeza {

QVector<Responsavel> responsaveis(Database &db)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT NUM_PESSOA, NOM_PESSOA, DES_EMAIL, DES_SENHA_ANVISA "
                                         "FROM VW_RESPONSAVEL_TECNICO WHERE NUM_CPF_CNPJ IS NOT NULL "
                                         "ORDER BY NOM_PESSOA"));
    QVector<Responsavel> out;
    while (q.next())
        out.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString().toLower(),
                    q.value(3).toString()});
    return out;
}

Conferencia confere(const QVector<Responsavel> &lista, qint64 numPessoa, const QString &senhaDigitada)
{
    if (numPessoa == 0)
        return Conferencia::NaoSelecionado;
    // The first entry with the key decides. A stored value of blanks only counts as no password
    // and is judged before any opening is tried.
    for (const Responsavel &r : lista) {
        if (r.numPessoa != numPessoa)
            continue;
        if (r.senhaGuardada.trimmed().isEmpty())
            return Conferencia::SemSenhaGuardada;
        const std::optional<QString> senha = SecretBox::open(r.senhaGuardada);
        return senha && *senha == senhaDigitada ? Conferencia::Ok : Conferencia::SenhaInvalida;
    }
    return Conferencia::NaoCadastrado;
}

void limpa(const QDateTime &agora)
{
    ExcluiMovimentacoesAnteriores(false, agora);
}

} // namespace limpeza
