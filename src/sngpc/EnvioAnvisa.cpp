#include "sngpc/EnvioAnvisa.h"

#include "frame/Funcoes.h"
#include "frame/Segredos.h"
#include "platform/text/Latin1.h"
#include "sngpc/ValidacaoEsquema.h"
#include "platform/Errors.h"
#include "platform/db/Database.h"
#include "sngpc/EstadoTransmissao.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace EnvioAnvisa {

QList<Responsavel> responsaveis(Database &db, bool maisNovoPrimeiro)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT NUM_PESSOA, NOM_PESSOA, NUM_CPF_CNPJ, DES_EMAIL, DES_SENHA_ANVISA "
                                         "FROM VW_RESPONSAVEL_TECNICO WHERE NUM_CPF_CNPJ IS NOT NULL ORDER BY ")
                          + (maisNovoPrimeiro ? QStringLiteral("NUM_PESSOA DESC") : QStringLiteral("NOM_PESSOA")));
    QList<Responsavel> lista;
    while (q.next())
        lista.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                      q.value(3).toString().toLower(), q.value(4).toString()});
    return lista;
}

QString senhaGuardada(const Responsavel &rt)
{
    if (rt.senhaGuardada.trimmed().isEmpty())
        return {};
    return SecretBox::open(rt.senhaGuardada).value_or(QString());
}

void guardaSenha(Database &db, qint64 numPessoa, const QString &senha)
{
    try {
        db.exec(QStringLiteral("UPDATE PESSOA SET DES_SENHA_ANVISA = ? WHERE NUM_PESSOA = ?"),
                {SecretBox::seal(senha), numPessoa});
    } catch (const Error &) {
    }
}

QString recusaArquivo(const QString &texto, const QString &cpfTransmissor)
{
    const QString cpf = cpfTransmissor.trimmed();
    if (cpf.size() != 11 || SomenteNumeros(cpf) != cpf || !ValidaCPFCNPJ(cpf))
        return MsgCpfTransmissorInvalido.arg(cpf);
    const Latin1::Encoded arquivo = Latin1::encode(texto);
    const QStringList erros = ValidacaoEsquema::erros(arquivo.bytes);
    if (erros.isEmpty())
        return {};
    return ValidacaoEsquema::MsgArquivoInvalido + erros.join(QStringLiteral("\n\r"));
}

QString textoEnvio(const QString &xml, const QString &cpf)
{
    QString texto = xml.trimmed();
    texto.replace(EstadoTransmissao::MarcadorCpf, cpf);
    texto.remove(u'\r').remove(u'\n').remove(u'\t');
    return texto;
}

QString normalizaResposta(const QString &resposta)
{
    QString texto = resposta;
    texto.replace(QStringLiteral("<BR>"), QStringLiteral(" "), Qt::CaseInsensitive);
    texto.replace(u'|', u' ');
    return texto;
}

QDateTime dataRecebimento(const QString &resposta, const QDateTime &agora)
{
    const qsizetype barra = resposta.indexOf(u'/');
    const qsizetype doisPontos = resposta.indexOf(u':');
    if (barra < 2 || doisPontos < 2)
        return agora;
    const QString texto = resposta.mid(barra - 2, 10) + u' ' + resposta.mid(doisPontos - 2, 8);
    const QDateTime lida = QDateTime::fromString(texto, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    return lida.isValid() ? lida : agora;
}

} // namespace EnvioAnvisa
