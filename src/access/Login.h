#pragma once

#include <QString>

class Database;

// The login of a technical responsible or an operator (persons of category RET or OPE), and the
// support login. On success the global Usuario is filled (and, for support, ModoAdministrador).
enum class ResultadoLogin { Entrou, EntrouSuporte, CpfNaoCadastrado, SenhaInvalida };

inline const QString MsgCpfNaoCadastrado = QStringLiteral("C.P.F. não cadastrado!");
inline const QString MsgSenhaInvalida = QStringLiteral("Senha Inválida!");

// `cpf` is what the CPF edit yields (its digits); the person is found by the exact CPF. An empty CPF
// is the support login, which needs the support password hash configured in the settings; without
// one, or with another password, it is refused as a CPF that is not registered.
ResultadoLogin EfetuaLogin(Database &db, const QString &cpf, const QString &senha);

// The message the login window shows for a refusal (empty for a success).
QString MensagemLogin(ResultadoLogin resultado);

// The CPF remembered by the login window on this machine, and its update after a login.
QString CpfLembrado();
void LembraCpf(const QString &cpf);
