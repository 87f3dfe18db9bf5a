/*
 * Holds the rules of the person registration. They cover what to do when a CPF already belongs to
 * another record, and who may change a technical responsible. They also pick the address fields to
 * copy from another record with the same CPF and the password hash to store. Further rules check
 * the establishment before it is saved, and the file sends the company data to the web service.
 * SenhaParaGravar raises Error for password problems; the other rules return an action or message
 * for the window to act on.
 */
#include "access/RegrasPessoas.h"

#include "frame/Funcoes.h"
#include "frame/Segredos.h"
#include "frame/uWebServices.h"
#include "platform/Errors.h"
#include "platform/net/Soap.h"
#include "platform/db/Database.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Strings count as empty when blank. Other types count as empty also when their text is "0", so a
// numeric 0 is empty.
bool vazio(const QVariant &v)
{
    if (v.isNull())
        return true;
    if (v.typeId() == QMetaType::QString)
        return v.toString().trimmed().isEmpty();
    return v.toString().trimmed().isEmpty() || v.toString() == QLatin1String("0");
}

} // namespace

AcaoCpf AnalisaCpfLogin(Database &db, const QString &categoria, const QString &cpf, qint64 numPessoaEditada)
{
    const QString numCpf = SomenteNumeros(cpf);
    AcaoCpf acao;
    // An empty CPF returns the default AcaoCpf.
    if (numCpf.isEmpty())
        return acao;
    const bool ehResponsavel = categoria == CategoriaResponsavelTecnico;
    const QString outra = ehResponsavel ? CategoriaOperador : CategoriaResponsavelTecnico;
    // NUM_PESSOA <> ? leaves out the record being edited. The ORDER BY puts the lowest NUM_PESSOA
    // first.
    const QString sql = QStringLiteral("SELECT NUM_PESSOA FROM PESSOA WHERE COD_CATEGORIA_PESSOA = ? "
                                       "AND NUM_CPF_CNPJ = ? AND NUM_PESSOA <> ? ORDER BY NUM_PESSOA");
    // A match in the same category wins, and the user is sent to that record rather than asked to
    // convert.
    QVariant mesma = db.scalar(sql, {categoria, numCpf, numPessoaEditada});
    if (!mesma.isNull()) {
        acao.tipo = AcaoCpf::AbrirExistente;
        acao.numPessoa = mesma.toLongLong();
        acao.mensagem = ehResponsavel ? QStringLiteral("CPF já cadastrado.") : QStringLiteral("CPF já cadastrado");
        return acao;
    }
    // Checked only when the same category has no match. With neither match, the default action is
    // returned.
    QVariant outraRow = db.scalar(sql, {outra, numCpf, numPessoaEditada});
    if (!outraRow.isNull()) {
        acao.tipo = AcaoCpf::PerguntarConversao;
        acao.numPessoa = outraRow.toLongLong();
        acao.mensagem = ehResponsavel
            ? QStringLiteral("CPF já cadastrado como operador.\n\r\n\rDeseja alterá-lo para Responsável Técnico ?")
            : QStringLiteral("CPF já cadastrado como Responsável Técnico.\n\r\n\rDeseja alterá-lo para Operador ?");
    }
    return acao;
}

QString RecusaMudancaResponsavel(Database &db, const TUsuario &usuario, qint64 numPessoa)
{
    if (usuario.CodCategoriaPessoa != CategoriaResponsavelTecnico)
        return MsgSomenteResponsavelAltera;
    // Counts technical responsibles other than numPessoa; with none left, the change is refused.
    // An empty string means the change is allowed.
    const int outros = db.scalar(QStringLiteral("SELECT count(*) FROM PESSOA WHERE COD_CATEGORIA_PESSOA = ? "
                                                "AND NUM_PESSOA <> ?"),
                                 {CategoriaResponsavelTecnico, numPessoa})
                           .toInt();
    return outros == 0 ? MsgUltimoResponsavel : QString();
}

QStringList CamposEnderecoCopiados()
{
    return {QStringLiteral("NOM_PESSOA"), QStringLiteral("DES_LOGRADOURO"), QStringLiteral("DES_NUMERO"),
            QStringLiteral("DES_COMPLEMENTO"), QStringLiteral("NUM_CEP"), QStringLiteral("NUM_CAIXA_POSTAL"),
            QStringLiteral("NUM_FONE"), QStringLiteral("NUM_FAX"), QStringLiteral("DES_EMAIL"),
            QStringLiteral("COD_MUNICIPIO")};
}

QVariantMap EnderecoParaCopiar(Database &db, const QString &cpf, qint64 numPessoaEditada,
                               const QVariantMap &atuais, const QVariantMap &padroes, const QStringList &campos)
{
    QVariantMap copia;
    const QString numCpf = SomenteNumeros(cpf);
    if (numCpf.isEmpty())
        return copia;
    // The column list follows campos in order, so q.value(i) holds campos[i]. Only records with a
    // non-blank DES_LOGRADOURO and another NUM_PESSOA qualify, and the first by NUM_PESSOA is
    // used.
    QSqlQuery q = db.exec(QStringLiteral("SELECT %1 FROM PESSOA WHERE DES_LOGRADOURO IS NOT NULL "
                                         "AND DES_LOGRADOURO <> '' AND NUM_CPF_CNPJ = ? AND NUM_PESSOA <> ? "
                                         "ORDER BY NUM_PESSOA")
                              .arg(campos.join(QStringLiteral(", "))),
                          {numCpf, numPessoaEditada});
    if (!q.next())
        return copia;
    for (int i = 0; i < campos.size(); ++i) {
        const QString &campo = campos[i];
        const QVariant atual = atuais.value(campo);
        // A field is free when it is empty or still equals its default in padroes. For example, a
        // form still showing the default COD_MUNICIPIO takes the source's code, but a value the
        // user typed is kept. Empty source values are never copied.
        const bool livre = vazio(atual) || (padroes.contains(campo) && atual == padroes.value(campo));
        if (livre && !vazio(q.value(i)))
            copia.insert(campo, q.value(i));
    }
    return copia;
}

bool PodeAlterarSenha(const TUsuario &usuario, const QString &cpfRegistro)
{
    if (usuario.CodCategoriaPessoa == CategoriaResponsavelTecnico)
        return true;
    // Anyone else may change only their own record, compared by CPF digits; a user with no CPF
    // never can.
    return !usuario.NumCpfCnpj.isEmpty() && usuario.NumCpfCnpj == SomenteNumeros(cpfRegistro);
}

QString SenhaParaGravar(const QString &senha, const QString &confirmacao, const QString &hashAtual,
                        bool registroNovo, bool podeAlterar)
{
    const QString digitada = senha.trimmed();
    // For someone else's existing record, typing in either box is an error, and the stored hash is
    // kept.
    if (!registroNovo && !podeAlterar) {
        if (!digitada.isEmpty() || !confirmacao.trimmed().isEmpty())
            throw Error(MsgSenhaDeOutroOperador);
        return hashAtual;
    }
    // Password and confirmation are compared after PasswordHash::normalize.
    if (PasswordHash::normalize(digitada) != PasswordHash::normalize(confirmacao))
        throw Error(MsgSenhasNaoConferem);
    // With nothing typed, a new record or one without a hash must get a password; otherwise the
    // old hash stays.
    if (digitada.isEmpty()) {
        if (registroNovo || hashAtual.isEmpty())
            throw Error(MsgSenhaObrigatoria);
        return hashAtual;
    }
    // A new hash is made only here, from the trimmed password.
    return PasswordHash::hash(digitada);
}

bool EstabelecimentoCadastrado(Database &db)
{
    return db.scalar(QStringLiteral("SELECT count(*) FROM PESSOA WHERE COD_CATEGORIA_PESSOA = 'EST'")).toInt() > 0;
}

QString ValidaGravacaoEstabelecimento(const QString &cnpj, const QString &cep)
{
    // The CNPJ must normalize to 14 digits and pass ValidaCPFCNPJ, so an 11-digit CPF is refused.
    // The CEP needs at least 8 digits, and an empty result means the record may be saved.
    if (normalizeCpfCnpj(cnpj).size() != 14 || !ValidaCPFCNPJ(cnpj))
        return MsgCnpjInvalido;
    if (SomenteNumeros(cep.trimmed()).size() < 8)
        return MsgCepCurto;
    return {};
}

QStringList DadosEmpresaParaEnvio(const QString &cnpjEstabelecimento, const QVariantMap &registro)
{
    // The CNPJ comes first, then the twelve fields in this fixed order, always 13 items. A missing
    // field becomes an empty string.
    QStringList dados{cnpjEstabelecimento};
    for (const char *campo : {"NOM_PESSOA", "DES_LOGRADOURO", "DES_NUMERO", "DES_COMPLEMENTO", "DES_BAIRRO",
                              "NUM_CEP", "NUM_FONE", "NUM_FAX", "DES_EMAIL", "COD_MUNICIPIO", "NOM_FANTASIA",
                              "NOM_SIGLA"})
        dados << registro.value(QString::fromLatin1(campo)).toString();
    return dados;
}

void EnviaDadosEmpresa(const QStringList &dados)
{
    QList<soap::Value> itens;
    for (const QString &valor : dados)
        itens << soap::Value::string(QStringLiteral("item"), valor);
    soap::Service servico = ServicoQUIVAREL();
    // Each value goes as a string named "item" inside one SOAP-encoded array, in the order given.
    servico.call(QStringLiteral("setDadosEmpressa"),
                 {soap::Value::structure(QStringLiteral("arrayDadosEmpressa"), QStringLiteral("SOAP-ENC:Array"), itens)});
}
