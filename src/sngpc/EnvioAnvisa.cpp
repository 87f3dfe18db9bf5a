/*
 * Reads the technical responsibles allowed to transmit, seals and opens their ANVISA password, and
 * rewrites the XML and ANVISA's answers into the forms the sending needs. textoGuardado puts the
 * transmitter's CPF into the header, and textoEnvio flattens that result to one line.
 * cpfTransmissor decides whether a stored CPF may be sent at all. The other functions only
 * normalise or read ANVISA's answer.
 */
#include "sngpc/EnvioAnvisa.h"

#include "frame/Funcoes.h"
#include "frame/Segredos.h"
#include "platform/Errors.h"
#include "platform/db/Database.h"
#include "sngpc/EstadoTransmissao.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace EnvioAnvisa {

QList<Responsavel> responsaveis(Database &db, bool maisNovoPrimeiro)
{
    // The ORDER BY is built from one of two fixed strings, never from input. Rows without a CPF
    // are left out, and e-mails are lowercased.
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
    // A value of only blanks returns empty without calling open; if open fails, value_or also
    // gives empty.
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

QString textoGuardado(const QString &xml, const QString &cpf)
{
    // Only the header's element is the transmitter's: a name or document that happens to hold the
    // marker's text goes as it was typed. The element's whole content is replaced, so a file kept
    // after an earlier sending (which holds that sending's CPF) names who sends it now.
    static const QString abre = QStringLiteral("<cpfTransmissor>");
    static const QString fecha = QStringLiteral("</cpfTransmissor>");
    QString texto = xml.trimmed();
    // Only the first opening marker and the first closing marker after it are used. If either is
    // missing, the trimmed text comes back unchanged.
    const qsizetype inicio = texto.indexOf(abre);
    if (inicio < 0)
        return texto;
    const qsizetype valor = inicio + abre.size();
    const qsizetype fim = texto.indexOf(fecha, valor);
    if (fim < 0)
        return texto;
    // The whole old content is replaced: "<cpfTransmissor>111</cpfTransmissor>" with cpf
    // "22222222222" ends up holding just those 11 digits.
    return texto.replace(valor, fim - valor, cpf);
}

QString cpfTransmissor(const QString &cpfArmazenado)
{
    const QString cpf = normalizeCpfCnpj(cpfArmazenado);
    // Rejects a length other than 11 after normalising, any non-digit, one repeated digit such as
    // "11111111111", and wrong check digits.
    if (cpf.size() != 11 || SomenteNumeros(cpf) != cpf || cpf == QString(11, cpf.at(0)) || !ValidaCPFCNPJ(cpf))
        return {};
    return cpf;
}

QString msgCpfInvalido(const Responsavel &rt)
{
    return QStringLiteral("O CPF do Responsável Técnico ") + rt.nome + QStringLiteral(" (") + rt.cpf
           + QStringLiteral(") não é um CPF válido de 11 dígitos.\n\rCorrija-o no cadastro do Responsável "
                            "Técnico antes de transmitir.");
}

QString textoEnvio(const QString &xml, const QString &cpf)
{
    return textoGuardado(xml, cpf).remove(u'\r').remove(u'\n').remove(u'\t');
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
    // A slash or colon in the first two characters leaves no room for the day or the hour, so
    // agora is used.
    if (barra < 2 || doisPontos < 2)
        return agora;
    // Takes 10 characters starting two before the first "/" and 8 starting two before the first
    // ":", joined by a blank, e.g. "DD/MM/YYYY hh:mm:ss".
    const QString texto = resposta.mid(barra - 2, 10) + u' ' + resposta.mid(doisPontos - 2, 8);
    const QDateTime lida = QDateTime::fromString(texto, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    return lida.isValid() ? lida : agora;
}

} // namespace EnvioAnvisa
