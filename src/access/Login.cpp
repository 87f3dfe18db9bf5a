/*
 * Checks a login against the PESSOA table, or against the support password hash in the settings,
 * and fills the global Usuario on success. It maps refusals to the login window's messages and
 * reads and writes the CPF that window remembers. A successful person login also settles a pending
 * permission table before it returns.
 */
#include "access/Login.h"

#include "frame/Configuracao.h"
#include "access/Permissoes.h"
#include "frame/Funcoes.h"
#include "frame/Segredos.h"
#include "frame/global.h"
#include "platform/Errors.h"
#include "platform/db/Database.h"

#include <QSqlQuery>

ResultadoLogin EfetuaLogin(Database &db, const QString &cpf, const QString &senha)
{
    const QString numCpf = SomenteNumeros(cpf);
    // No digits at all means the support login. A wrong password, or no hash configured, is
    // answered as an unregistered CPF.
    if (numCpf.isEmpty()) {
        const QString hashSuporte =
            Configuracao::abre().readString(Configuracao::SecServicos, Configuracao::KeySenhaSuporte).trimmed();
        if (!hashSuporte.isEmpty() && PasswordHash::verify(senha, hashSuporte)) {
            AtivaUsuarioAdministrador();
            return ResultadoLogin::EntrouSuporte;
        }
        return ResultadoLogin::CpfNaoCadastrado;
    }

    // A technical responsible before an operator, should the same CPF hold both.
    QSqlQuery q = db.exec(QStringLiteral(
        "SELECT NOM_PESSOA, NUM_CPF_CNPJ, DES_EMAIL, DES_SENHA_OPERADOR, COD_CATEGORIA_PESSOA FROM PESSOA "
        "WHERE NUM_CPF_CNPJ = ? AND COD_CATEGORIA_PESSOA IN ('RET', 'OPE') "
        "ORDER BY COD_CATEGORIA_PESSOA DESC, NUM_PESSOA"), {numCpf});
    // Descending order sorts 'RET' above 'OPE'. encontrado tells "no such CPF" from "wrong
    // password": if the CPF has rows but the password matches none of them, the answer is
    // SenhaInvalida.
    bool encontrado = false;
    while (q.next()) {
        encontrado = true;
        // Each row is tried in turn. When one CPF holds both categories with different passwords,
        // the password decides which person logs in.
        if (!PasswordHash::verify(senha, q.value(3).toString()))
            continue;
        Usuario.NomPessoa = q.value(0).toString();
        Usuario.NumCpfCnpj = q.value(1).toString();
        Usuario.DesEmail = q.value(2).toString();
        Usuario.CodCategoriaPessoa = q.value(4).toString();
        // The query is finished before ResolvePermissoesPendentes runs its own statements on the
        // same database.
        q.finish();
        try {
            ResolvePermissoesPendentes(db);
        } catch (const Error &) {
            // The table stays pending, and a pending table gives an operator no rights.
        }
        return ResultadoLogin::Entrou;
    }
    return encontrado ? ResultadoLogin::SenhaInvalida : ResultadoLogin::CpfNaoCadastrado;
}

QString MensagemLogin(ResultadoLogin resultado)
{
    switch (resultado) {
    case ResultadoLogin::CpfNaoCadastrado: return MsgCpfNaoCadastrado;
    case ResultadoLogin::SenhaInvalida: return MsgSenhaInvalida;
    // Entrou and EntrouSuporte have no message.
    default: return {};
    }
}

QString CpfLembrado()
{
    return Configuracao::abreLogin().readString(Configuracao::SecLogin, Configuracao::KeyLogin);
}

void LembraCpf(const QString &cpf)
{
    IniFile ini = Configuracao::abreLogin();
    ini.writeString(Configuracao::SecLogin, Configuracao::KeyLogin, cpf);
}
