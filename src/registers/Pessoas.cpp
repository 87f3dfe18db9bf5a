/*
 * Database checks and texts behind the person register. They tell whether a person is referenced
 * by invoices or losses, and whether a category change crosses distributor sales. They look for
 * duplicate doctors and clients while excluding the edited person, and run the council lookup
 * through a SOAP call with its messages. They also validate a birth month/year and a branch's
 * CNPJ, and build that CNPJ's mask from the establishment's root. The functions share no state and
 * take either the Database or plain values.
 */
#include "registers/Pessoas.h"

#include "access/RegrasPessoas.h"
#include "frame/Funcoes.h"
#include "frame/TiposMovimento.h"
#include "frame/uWebServices.h"
#include "platform/db/Database.h"
#include "platform/net/Soap.h"

#include <QDate>
#include <QSqlQuery>

bool PessoaReferenciada(Database &db, qint64 numPessoa, bool incluiPerdas)
{
    // Either role on an invoice, client or the invoice's person, is enough.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM NOTA_FISCAL WHERE NUM_PESSOA_CLIENTE = ? OR NUM_PESSOA = ?"),
                  {numPessoa, numPessoa})
            .toInt()
        > 0)
        return true;
    // Losses are looked at only when `incluiPerdas` is set, and only after no invoice matched.
    return incluiPerdas
           && db.scalar(QStringLiteral("SELECT COUNT(*) FROM SAIDA_PRODUTO_PERDA WHERE NUM_PESSOA = ?"), {numPessoa})
                      .toInt()
                  > 0;
}

bool CategoriaMudaVendas(Database &db, qint64 numPessoa, const QString &de, const QString &para)
{
    // A person not yet saved, or a change that stays on the same side of
    // isDistributorSaleDestination, cannot affect sales. Only a crossing looks for an existing
    // distributor sale of the person.
    if (numPessoa <= 0 || movement::isDistributorSaleDestination(de) == movement::isDistributorSaleDestination(para))
        return false;
    return db
        .scalar(QStringLiteral("SELECT 1 FROM NOTA_FISCAL WHERE NUM_PESSOA = ? AND COD_TIPO_OPERACAO_NF = ? LIMIT 1"),
                {numPessoa, QLatin1String(movement::kDistributorSale.code)})
        .isValid();
}

qint64 MedicoDuplicado(Database &db, const QString &numDocumento, const QString &siglaConselho,
                       const QVariant &codUf, qint64 numPessoaEditada)
{
    // Excluding `numPessoaEditada` keeps the record being edited from matching itself, and the
    // ORDER BY reports the lowest number.
    return db
        .scalar(QStringLiteral("SELECT NUM_PESSOA FROM VW_MEDICO WHERE NUM_DOCUMENTO = ? AND DES_SIGLA_ORGAO_EMISSOR = ? "
                               "AND COD_UF_ORGAO_EMISSOR = ? AND NUM_PESSOA <> ? ORDER BY NUM_PESSOA"),
                {numDocumento, siglaConselho, codUf, numPessoaEditada})
        .toLongLong();
}

QString FaltaDadosConsultaCRM(const QString &numero, const QString &codUf, const QString &conselho)
{
    // The number needs at least one digit, and the state must be neither blank nor "0". When both
    // hold, the empty text means nothing is missing.
    if (!SomenteNumeros(numero).isEmpty() && !codUf.trimmed().isEmpty() && codUf.trimmed() != u"0")
        return {};
    return QStringLiteral("Para consultar no banco de dados do Quivarel, informe o Nº do ") + conselho
           + QStringLiteral(" e o Estado!");
}

RespostaCRM ConsultaDadosCRM(const QString &cnpjEstabelecimento, const QString &codUf, const QString &numero)
{
    soap::Service servico = ServicoQUIVAREL();
    const soap::Node r = servico.call(QStringLiteral("getDadosCRM"),
                                      {soap::Value::string(QStringLiteral("num_cnpj"), cnpjEstabelecimento),
                                       soap::Value::string(QStringLiteral("cod_uf"), codUf),
                                       soap::Value::string(QStringLiteral("num_crm"), numero)});
    // The fields are read from the first node of the response.
    const soap::Node retorno = r.first();
    return RespostaCRM{retorno.value(QStringLiteral("nom_pessoa")), retorno.value(QStringLiteral("msg_usuario")),
                       retorno.value(QStringLiteral("msg_erro"))};
}

QString MensagemSemCadastroCRM(const RespostaCRM &resposta)
{
    // Priority is the user message, then the error message, then a fixed text. Messages of blanks
    // only are skipped.
    if (!resposta.msgUsuario.trimmed().isEmpty())
        return resposta.msgUsuario;
    if (!resposta.msgErro.trimmed().isEmpty())
        return resposta.msgErro;
    return QStringLiteral("Não cadastrado em nosso banco de dados!!");
}

QStringList CamposEmprestadosCliente()
{
    // The copied address fields plus DES_BAIRRO.
    return CamposEnderecoCopiados() << QStringLiteral("DES_BAIRRO");
}

std::optional<ClienteExistente> ClienteDuplicado(Database &db, const QString &numDocumento,
                                                 const QVariant &seqTipoDocumento, const QString &siglaEmissor,
                                                 const QVariant &codUfEmissor, qint64 numPessoaEditada)
{
    // A blank document cannot identify a duplicate, so no query is run.
    if (trimBlanks(numDocumento).isEmpty())
        return std::nullopt;
    QSqlQuery q = db.exec(QStringLiteral("SELECT NOM_PESSOA, NUM_PESSOA FROM PESSOA WHERE COD_CATEGORIA_PESSOA = 'CLI' "
                                         "AND NUM_DOCUMENTO = ? AND SEQ_TIPO_DOCUMENTO = ? "
                                         "AND DES_SIGLA_ORGAO_EMISSOR = ? AND COD_UF_ORGAO_EMISSOR = ? "
                                         "AND NUM_PESSOA <> ? ORDER BY NUM_PESSOA"),
                          {trimBlanks(numDocumento), seqTipoDocumento, siglaEmissor, codUfEmissor, numPessoaEditada});
    // Only the first match is reported. The statement selects the name before the number, hence
    // value(1) comes before value(0).
    if (!q.next())
        return std::nullopt;
    return ClienteExistente{q.value(1).toLongLong(), q.value(0).toString()};
}

QString MensagemClienteDuplicado(const QString &nome)
{
    return QStringLiteral("Cliente ") + nome + QStringLiteral(" já Cadastrado(a) com o mesmo:\n\r\n\r")
           + QStringLiteral("- tipo, número, órgão e estado emissor do documento informado.");
}

bool MesAnoNascimentoValido(const QString &mesAno)
{
    const QString digitos = SomenteNumeros(mesAno);
    // An empty field is accepted. Digits from the third on are the year, so "12" gives a date with
    // no year and fails.
    if (digitos.isEmpty())
        return true;
    return QDate::fromString(QStringLiteral("01/") + digitos.left(2) + u'/' + digitos.mid(2, 4),
                             QStringLiteral("dd/MM/yyyy"))
        .isValid();
}

bool FilialValida(const QString &categoria, const QString &cnpj, const QString &cnpjEstabelecimento)
{
    const QString numero = normalizeCpfCnpj(cnpj);
    // Only a branch with a number is checked, and every other case passes.
    if (categoria != CategoriaFilial || numero.isEmpty())
        return true;
    const QString estabelecimento = normalizeCpfCnpj(cnpjEstabelecimento);
    // The first 8 characters must equal the establishment's, but the number must differ from it.
    // So a branch shares the root without being the establishment itself.
    return numero.left(8) == estabelecimento.left(8) && numero != estabelecimento;
}

QString MascaraCnpjFilial(const QString &cnpjEstabelecimento)
{
    // The root's characters are literals of the mask (escaped: digits and letters are mask codes).
    const QString raiz = normalizeCpfCnpj(cnpjEstabelecimento).left(8).leftJustified(8, u'0');
    QString mascara;
    for (int i = 0; i < raiz.size(); ++i) {
        // Dots before characters 2 and 5 split the root 2-3-3.
        if (i == 2 || i == 5)
            mascara += u'.';
        mascara += u'\\';
        mascara += raiz[i];
    }
    // The branch part may hold letters, as in an alphanumeric CNPJ.
    return QStringLiteral(">") + mascara + QStringLiteral("/aaaa-99;1; ");
}
