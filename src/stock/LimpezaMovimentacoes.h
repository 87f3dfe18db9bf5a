#pragma once

#include <QDateTime>
#include <QString>
#include <QVector>

class Database;

// The clearing of the books: the technical responsible proves who he is with his ANVISA password,
// then every movement dated up to the present moment goes. The rebuild of the ledger afterwards is
// the caller's.
namespace limpeza {

// A technical responsible who may clear the books (one with a CPF).
struct Responsavel
{
    qint64 numPessoa = 0;
    QString nome;
    QString email;
    QString senhaGuardada;   // DES_SENHA_ANVISA as stored (sealed)
};

// The technical responsibles with a CPF, by name.
QVector<Responsavel> responsaveis(Database &db);

// What "Executar" answers before the confirmation question.
// SemSenhaGuardada: the responsible has no ANVISA password stored yet (it is stored only when ANVISA
// accepts it in a sending or a validation), so no typed password can be checked.
enum class Conferencia { Ok, NaoSelecionado, NaoCadastrado, SemSenhaGuardada, SenhaInvalida };

// Checks the chosen responsible (`numPessoa`; 0 none) against the listed ones and the typed password
// against the stored one, opened with SecretBox and compared exactly (case and blanks count). A
// stored password that does not open counts as a wrong one.
Conferencia confere(const QVector<Responsavel> &lista, qint64 numPessoa, const QString &senhaDigitada);

// Deletes every movement dated up to `agora` (transmissions stay), in one transaction; a failure
// leaves the books as they were and is raised.
void limpa(const QDateTime &agora);

inline const QString MsgSelecione = QStringLiteral("Selecione o responsável técnico.");
inline const QString MsgNaoCadastrado = QStringLiteral("Responsável Técnico Não Cadastrado");
inline const QString MsgSenhaInvalida = QStringLiteral("Senha Inválida");
inline const QString MsgSemSenhaGuardada = QStringLiteral(
    "A senha da Anvisa deste responsável técnico ainda não está guardada no QUIVAREL: ela é guardada quando a "
    "Anvisa a aceita num envio ou numa consulta de validação. Faça um envio ou uma consulta com ela e tente "
    "novamente.");
inline const QString MsgConfirma = QStringLiteral("Confirma a exclusão de todas as movimentações ?");
inline const QString MsgExcluidas = QStringLiteral("Movimentações foram excluídas.");
inline const QString MsgFecheJanelas = QStringLiteral("Feche as outras janelas antes de limpar as movimentações.");

} // namespace limpeza
