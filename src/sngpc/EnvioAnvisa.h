#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

class Database;

// What the sending and the validation query share: the technical responsibles that may transmit,
// the storage of their ANVISA password, and the pure rules of the texts exchanged with ANVISA.
namespace EnvioAnvisa {

struct Responsavel
{
    qint64 numPessoa = 0;
    QString nome;
    QString cpf;      // NUM_CPF_CNPJ as stored
    QString email;
    QString senhaGuardada; // DES_SENHA_ANVISA as stored (sealed)
};

// The technical responsibles with a CPF, by name (`maisNovoPrimeiro`: by key, newest first). Raises DbError.
QList<Responsavel> responsaveis(Database &db, bool maisNovoPrimeiro = false);
// The stored ANVISA password opened; empty when there is none or it was not sealed here.
QString senhaGuardada(const Responsavel &rt);
// Seals and stores the password ANVISA accepted; errors are ignored (the password is asked again).
void guardaSenha(Database &db, qint64 numPessoa, const QString &senha);

// The last gate of a file before it is sent or saved for ANVISA: the transmitter's CPF must be 11
// digits with valid check digits, and the file (its text as it goes) valid against ANVISA's schema.
// Empty when it may go; else the Portuguese message, listing each problem with its movement.
QString recusaArquivo(const QString &texto, const QString &cpfTransmissor);
inline const QString MsgCpfTransmissorInvalido = QStringLiteral(
    "O CPF do responsável técnico (%1) não é um CPF válido de 11 dígitos: corrija-o no cadastro do responsável "
    "técnico antes de enviar o arquivo.");

// The file's text: the CPF placeholder replaced, trimmed, CR, LF and TAB removed.
QString textoEnvio(const QString &xml, const QString &cpf);
// ANVISA's answer with every "<BR>" (any case) and "|" made a blank.
QString normalizaResposta(const QString &resposta);
// The receipt date-time read from a success answer (dd/mm/yyyy around its first "/", hh:nn:ss
// around its first ":"), or `agora` when that text is no valid date-time.
QDateTime dataRecebimento(const QString &resposta, const QDateTime &agora);
// Whether the credentials answer says the password is wrong.
inline bool senhaIncorreta(const QString &resposta) { return resposta.toLower().contains(QStringLiteral("está incorreta")); }
inline bool respostaOk(const QString &resposta) { return resposta.toLower() == u"ok"; }
inline bool envioAceito(const QString &resposta) { return resposta.toLower().contains(QStringLiteral(" sucesso")); }

} // namespace EnvioAnvisa
