/*
 * Reads the chain's serial look-up settings and queries its service by a package serial. Consulta
 * checks that the serial is ASCII digits and calls the service while keeping the interface
 * responsive. It then hands the reply's body to LeResposta, which finds the "ean" element with
 * BuscaNoXML, reads that element's siblings and looks the bar code up in PRODUTO. Every failure
 * ends as the Resposta's message, and only reads are done.
 */
#include "stock/ConsultaSerial.h"
#include "stock/StockUnitOfWork.h"

#include "frame/Configuracao.h"
#include "platform/Errors.h"
#include "platform/db/Database.h"
#include "platform/net/Transfer.h"

namespace serial {

Configuracao LeConfiguracao()
{
    const IniFile ini = ::Configuracao::abre();
    Configuracao c;
    c.raizCnpj = ini.readString(SecRedeSerial, KeyRaizCnpj).trimmed();
    c.endereco = ini.readString(SecRedeSerial, KeyEndereco).trimmed();
    c.ns = ini.readString(SecRedeSerial, KeyNamespace).trimmed();
    bool ok = false;
    // The wait is read as text, so a missing or non-numeric value can be told apart. Either of
    // these, or a value of zero or less, keeps the default of 15000 ms.
    const int espera = ini.readString(SecRedeSerial, KeyTempoEspera).toInt(&ok);
    if (ok && espera > 0)
        c.tempoEsperaMs = espera;
    return c;
}

bool Ativo(const QString &cnpjEstabelecimento, const QString &raizCnpj)
{
    const QString raiz = raizCnpj.trimmed();
    // An empty root is never active, and only the first eight characters are compared: root
    // "12345678" matches any CNPJ that begins with those digits.
    return !raiz.isEmpty() && cnpjEstabelecimento.left(8) == raiz.left(8);
}

const soap::Node *BuscaNoXML(const soap::Node &no, const QString &nome, const soap::Node **pai)
{
    if (no.name.compare(nome, Qt::CaseInsensitive) == 0) {
        if (pai)
            *pai = nullptr;
        return &no;
    }
    for (const soap::Node &filho : no.children) {
        const soap::Node *paiFilho = nullptr;
        if (const soap::Node *achado = BuscaNoXML(filho, nome, &paiFilho)) {
            // A match at a child's own root reports a null parent from that level, and this level
            // fills in `no`; a deeper match keeps the parent set below it.
            if (pai)
                *pai = paiFilho ? paiFilho : &no;
            return achado;
        }
    }
    return nullptr;
}

Resposta LeResposta(Database &db, const soap::Node &corpo)
{
    Resposta r;
    const soap::Node *pai = nullptr;
    const soap::Node *ean = BuscaNoXML(corpo, QStringLiteral("ean"), &pai);
    if (!ean) {
        r.mensagem = QStringLiteral("Serial não encontrado!");
        return r;
    }
    // When "ean" is the body itself, its siblings are looked for among the body's children.
    const soap::Node &grupo = pai ? *pai : corpo;
    auto irmao = [&](const char *nome) {
        for (const soap::Node &n : grupo.children)
            if (n.name.compare(QLatin1String(nome), Qt::CaseInsensitive) == 0)
                return n.text.trimmed();
        return QString();
    };
    const QString codigo = ean->text.trimmed();
    if (codigo.isEmpty()) {
        r.mensagem = QStringLiteral("EAN não retornado pelo webservice");
        return r;
    }
    const QString qtde = irmao("qtde");
    // A missing "qtde" is accepted with quantity 0. A given one must parse and lie in
    // 1..kMaxQuantity, so "0", "-2" or "abc" end the look-up.
    bool ok = qtde.isEmpty();
    r.quantidade = qtde.isEmpty() ? 0 : qtde.toInt(&ok);
    // A quantity given must be one the books take: a negative one would raise the stock.
    if (!ok || (!qtde.isEmpty() && (r.quantidade <= 0 || r.quantidade > kMaxQuantity))) {
        r.mensagem = QStringLiteral("Quantidade inválida retornada pelo webservice: ") + qtde;
        return r;
    }
    r.lote = irmao("lote");
    // When several products share the bar code, the lowest SEQ_PRODUTO wins. A result that isn't a
    // positive number gives the message below.
    r.seqProduto = db.scalar(QStringLiteral("SELECT SEQ_PRODUTO FROM PRODUTO WHERE COD_BARRA = ? "
                                            "ORDER BY SEQ_PRODUTO LIMIT 1"),
                             {codigo})
                       .toLongLong();
    if (r.seqProduto <= 0)
        r.mensagem = QStringLiteral("EAN ") + codigo + QStringLiteral(" não encontrado nos medicamentos cadastrados!");
    return r;
}

Resposta Consulta(Database &db, soap::Service &servico, const QString &serial)
{
    Resposta r;
    const QString texto = serial.trimmed();
    bool digitos = !texto.isEmpty();
    for (const QChar c : texto)
        digitos = digitos && c.isDigit() && c.unicode() < 128;
    if (!digitos) {
        r.mensagem = texto + QStringLiteral(" não é um número válido");
        return r;
    }
    soap::Node corpo;
    try {
        // Only the platform's Error from the call is caught. The reply is read outside the try, so
        // a database failure in LeResposta propagates instead of becoming the service-error
        // message.
        net::runResponsive(
            [&] { corpo = servico.call(Operacao, {soap::Value::string(QStringLiteral("pSerial"), texto)}); });
    } catch (const Error &) {
        r.mensagem = QStringLiteral("Erro consultando webservice");
        return r;
    }
    return LeResposta(db, corpo);
}

} // namespace serial
