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

// The text kept in the row after a sending: trimmed, the content of the header's `cpfTransmissor`
// (the marker, or the CPF of an earlier sending) made `cpf` and nothing else touched, its lines kept
// (so the viewer shows it line by line).
QString textoGuardado(const QString &xml, const QString &cpf);
// The transmitting CPF as the file carries it: the stored CPF's 11 digits when their check digits
// hold (and they are not one digit repeated); empty otherwise, and then nothing may be sent.
QString cpfTransmissor(const QString &cpfArmazenado);
// The box shown when the chosen technical responsible's CPF is not one.
QString msgCpfInvalido(const Responsavel &rt);

// The file's text: textoGuardado with CR, LF and TAB removed (one line).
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
