#include "sngpc/MensagemSngpcRepositorio.h"

#include "frame/TiposMovimento.h"
#include "platform/db/Database.h"
#include "stock/LedgerDates.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

namespace MensagemSngpcRepositorio {

namespace {

const QString Produto = QStringLiteral("P.NUM_REG_MIN_SAUDE, P.TIP_CLASSE_TERAPEUTICA, P.COD_UNIDADE_MEDIDA, "
                                       "P.DES_PRODUTO || ' ' || P.DES_APRESENTACAO AS PRODUTO_APRESENTACAO");

QString itens(const QString &condicao)
{
    return QStringLiteral("SELECT I.SEQ_NOTA_FISCAL, I.SEQ_NOTA_FISCAL_ITEM, I.NUM_LOTE_PRODUTO, I.QTD_PRODUTO, "
                          "I.SIT_USO_PROLONGADO, ")
           + Produto
           + QStringLiteral(" FROM NOTA_FISCAL_ITEM I JOIN NOTA_FISCAL N ON N.SEQ_NOTA_FISCAL = I.SEQ_NOTA_FISCAL "
                            "LEFT JOIN PRODUTO P ON P.SEQ_PRODUTO = I.SEQ_PRODUTO WHERE ")
           + condicao + QStringLiteral(" ORDER BY I.SEQ_NOTA_FISCAL, I.SEQ_NOTA_FISCAL_ITEM");
}

// The notes of `codigos` whose `coluna` lies in the period and on which the ledger books them. Each
// block is read by two such queries, one per column, so that each runs on that column's index.
QString naData(const char *codigos, const char *coluna)
{
    return QStringLiteral("N.COD_TIPO_OPERACAO_NF IN (%1) AND N.%2 >= ? AND N.%2 < ? AND ")
               .arg(QLatin1String(codigos), QLatin1String(coluna))
           + ledger::noteBookedOn(coluna, QStringLiteral("N"));
}

// Entries by their receipt, the date the file writes, or by their note date while they have none
// (older or converted files), where the file lists them as lacking it: where the ledger counts them.
const QString CondEntradas = naData("'EPC', 'EPT'", "DAT_OPERACAO");
const QString CondEntradasSemRecebimento = naData("'EPC', 'EPT'", "DAT_NF");
// Sales in the period of their ledger date: a sale on prescription by its sale date, a distributor's
// sale (to a branch or a supplier) by its exit, the date the file writes for it; one saved without an
// exit date stays with its note date, and a sale on prescription without its sale date with its
// prescription date, where the file lists it.
const QString CondVendas = naData("'SPV'", "DAT_NF");
const QString CondVendasDistribuidor = naData("'SPV'", "DAT_OPERACAO");
// Transfer exits the same way: by their exit, the date the file writes, or by their note date while
// they have none.
const QString CondTransferencias = naData("'SPT'", "DAT_OPERACAO");
const QString CondTransferenciasSemSaida = naData("'SPT'", "DAT_NF");
// The notes of `codigos` without the other date (none since blanks are stored as none) whose
// `coluna` lies in the accepted periods, [?, ?): among them those the ledger counts there for want of
// their own date (ledger::unsentForWantOfItsDate tells them). The upgrade's notes dated by their
// invoice have their own date.
QString semDataNosAceitos(const char *codigos, const char *coluna = "DAT_NF")
{
    const QLatin1String c(coluna);
    return QStringLiteral("N.COD_TIPO_OPERACAO_NF IN (%1) AND N.%2 IS NULL AND N.%3 >= ? AND N.%3 < ?")
        .arg(QLatin1String(codigos),
             c == QLatin1String("DAT_NF") ? QStringLiteral("DAT_OPERACAO") : QStringLiteral("DAT_NF"), c);
}
const QString CondEntradasNaoEnviadas = semDataNosAceitos("'EPC', 'EPT'");
const QString CondTransferenciasNaoEnviadas = semDataNosAceitos("'SPT'");
const QString CondVendasNaoEnviadas = semDataNosAceitos("'SPV'");
const QString CondVendasSemVendaNaoEnviadas = semDataNosAceitos("'SPV'", "DAT_OPERACAO");
// The notes of `codigos` the ledger cannot place in any month: the first file not yet accepted lists them.
QString semNenhumaData(const char *codigos)
{
    return QStringLiteral("N.COD_TIPO_OPERACAO_NF IN (%1) AND ").arg(QLatin1String(codigos))
           + ledger::undatedNote(QStringLiteral("N"));
}
const QString CondEntradasSemData = semNenhumaData("'EPC', 'EPT'");
const QString CondVendasSemData = semNenhumaData("'SPV'");
const QString CondTransferenciasSemData = semNenhumaData("'SPT'");

QVector<Consulta> montaConsultas()
{
    const QString notaComPessoa = QStringLiteral(
        "SELECT N.SEQ_NOTA_FISCAL, N.NUM_NF, N.DAT_NF, N.DAT_OPERACAO, P.NUM_PESSOA AS NUM_PESSOA_EXISTE, "
        "P.NUM_CPF_CNPJ, P.NOM_PESSOA, T.DES_TIPO_OPERACAO_NF, T.COD_ANVISA "
        "FROM NOTA_FISCAL N JOIN TIPO_OPERACAO_NF T ON T.COD_TIPO_OPERACAO_NF = N.COD_TIPO_OPERACAO_NF "
        "LEFT JOIN PESSOA P ON P.NUM_PESSOA = N.NUM_PESSOA WHERE ");
    const QString vendas = QStringLiteral(
        "SELECT N.SEQ_NOTA_FISCAL, N.NUM_NF, N.DAT_NF, N.DAT_OPERACAO, N.SEQ_TIPO_RECEITUARIO, N.SEQ_TIPO_USO_PRODUTO, "
        "N.NOM_PACIENTE, N.NUM_IDADE_PACIENTE, N.COD_UNIDADE_IDADE_PACIENTE, N.COD_SEXO_PACIENTE, N.NUM_CID_PACIENTE, "
        "T.DES_TIPO_OPERACAO_NF, T.COD_ANVISA, P.NUM_PESSOA AS NUM_PESSOA_EXISTE, P.NUM_CPF_CNPJ, P.NOM_PESSOA, "
        "P.COD_CATEGORIA_PESSOA, P.NUM_DOCUMENTO, P.DES_SIGLA_ORGAO_EMISSOR, UF.SIG_UF AS SIG_UF_ORGAO_EMISSOR, "
        "C.NUM_CPF_CNPJ AS NUM_CPF_CNPJ_CLIENTE, C.NOM_PESSOA AS NOM_PESSOA_CLIENTE, "
        "C.NUM_DOCUMENTO AS NUM_DOCUMENTO_CLIENTE, C.DES_SIGLA_ORGAO_EMISSOR AS DES_SIGLA_ORGAO_EMISSOR_CLIENTE, "
        "C.SEQ_TIPO_DOCUMENTO AS SEQ_TIPO_DOCUMENTO_CLIENTE, UF_1.SIG_UF AS SIG_UF_ORGAO_EMISSOR_CLIENTE "
        "FROM NOTA_FISCAL N JOIN TIPO_OPERACAO_NF T ON T.COD_TIPO_OPERACAO_NF = N.COD_TIPO_OPERACAO_NF "
        "LEFT JOIN PESSOA P ON P.NUM_PESSOA = N.NUM_PESSOA "
        "LEFT JOIN PESSOA C ON C.NUM_PESSOA = N.NUM_PESSOA_CLIENTE "
        "LEFT JOIN UF ON UF.COD_UF = P.COD_UF_ORGAO_EMISSOR "
        "LEFT JOIN UF UF_1 ON UF_1.COD_UF = C.COD_UF_ORGAO_EMISSOR WHERE ");
    const QString perdas =
        QStringLiteral(
            "SELECT S.SEQ_SAIDA_PRODUTO_PERDA, S.SEQ_TIPO_PERDA_PRODUTO, S.NUM_LOTE_PRODUTO, S.QTD_PRODUTO_PERDA, "
            "S.DAT_PERDA_PRODUTO, S.DAT_OPERACAO, TP.DES_TIPO_PERDA_PRODUTO, ")
        + Produto
        + QStringLiteral(
            " FROM SAIDA_PRODUTO_PERDA S JOIN PRODUTO P ON P.SEQ_PRODUTO = S.SEQ_PRODUTO "
            "JOIN TIPO_PERDA_PRODUTO TP ON TP.SEQ_TIPO_PERDA_PRODUTO = S.SEQ_TIPO_PERDA_PRODUTO "
            "WHERE S.DAT_OPERACAO >= ? AND S.DAT_OPERACAO < ? "
            "ORDER BY P.DAT_INCLUSAO DESC, TP.DES_TIPO_PERDA_PRODUTO, P.DES_PRODUTO, S.SEQ_SAIDA_PRODUTO_PERDA");
    const QString ordem = QStringLiteral(" ORDER BY N.SEQ_NOTA_FISCAL");
    return {
        {QStringLiteral("entradas"), notaComPessoa + CondEntradas + ordem},
        {QStringLiteral("itensEntradas"), itens(CondEntradas)},
        {QStringLiteral("vendas"), vendas + CondVendas + ordem},
        {QStringLiteral("itensVendas"), itens(CondVendas)},
        {QStringLiteral("transferencias"), notaComPessoa + CondTransferencias + ordem},
        {QStringLiteral("itensTransferencias"), itens(CondTransferencias)},
        {QStringLiteral("transferenciasSemSaida"), notaComPessoa + CondTransferenciasSemSaida + ordem},
        {QStringLiteral("itensTransferenciasSemSaida"), itens(CondTransferenciasSemSaida)},
        {QStringLiteral("perdas"), perdas},
        {QStringLiteral("vendasDistribuidor"), vendas + CondVendasDistribuidor + ordem},
        {QStringLiteral("itensVendasDistribuidor"), itens(CondVendasDistribuidor)},
        {QStringLiteral("entradasSemRecebimento"), notaComPessoa + CondEntradasSemRecebimento + ordem},
        {QStringLiteral("itensEntradasSemRecebimento"), itens(CondEntradasSemRecebimento)},
        {QStringLiteral("entradasNaoEnviadas"), notaComPessoa + CondEntradasNaoEnviadas + ordem},
        {QStringLiteral("itensEntradasNaoEnviadas"), itens(CondEntradasNaoEnviadas)},
        {QStringLiteral("transferenciasNaoEnviadas"), notaComPessoa + CondTransferenciasNaoEnviadas + ordem},
        {QStringLiteral("itensTransferenciasNaoEnviadas"), itens(CondTransferenciasNaoEnviadas)},
        {QStringLiteral("vendasNaoEnviadas"), vendas + CondVendasNaoEnviadas + ordem},
        {QStringLiteral("itensVendasNaoEnviadas"), itens(CondVendasNaoEnviadas)},
        {QStringLiteral("vendasSemVendaNaoEnviadas"), vendas + CondVendasSemVendaNaoEnviadas + ordem},
        {QStringLiteral("itensVendasSemVendaNaoEnviadas"), itens(CondVendasSemVendaNaoEnviadas)},
        {QStringLiteral("entradasSemData"), notaComPessoa + CondEntradasSemData + ordem},
        {QStringLiteral("itensEntradasSemData"), itens(CondEntradasSemData)},
        {QStringLiteral("vendasSemData"), vendas + CondVendasSemData + ordem},
        {QStringLiteral("itensVendasSemData"), itens(CondVendasSemData)},
        {QStringLiteral("transferenciasSemData"), notaComPessoa + CondTransferenciasSemData + ordem},
        {QStringLiteral("itensTransferenciasSemData"), itens(CondTransferenciasSemData)},
    };
}

QDate data(const QVariant &v)
{
    if (v.isNull())
        return {};
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

QString texto(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

// Reads the headers of one block, then hands each item row to its header (both ordered by key).
QVector<MensagemSngpc::Nota> leNotas(Database &db, const Consulta &cabecalhos, const Consulta &itens,
                                     const QVariantList &params, bool venda,
                                     QVector<MensagemSngpc::Nota> *vendasDistribuidor = nullptr)
{
    QVector<MensagemSngpc::Nota> notas;
    QSet<qint64> deDistribuidor;
    QHash<qint64, int> posicao;
    QSqlQuery q = db.exec(cabecalhos.sql, params);
    q.setForwardOnly(true);
    const QSqlRecord r = q.record();
    auto col = [&r](const char *nome) { return r.indexOf(QLatin1String(nome)); };
    const int cSeq = col("SEQ_NOTA_FISCAL"), cNum = col("NUM_NF"), cDatNf = col("DAT_NF"), cDatOp = col("DAT_OPERACAO"),
              cExiste = col("NUM_PESSOA_EXISTE"), cCpf = col("NUM_CPF_CNPJ"), cNom = col("NOM_PESSOA"),
              cDes = col("DES_TIPO_OPERACAO_NF"), cAnvisa = col("COD_ANVISA");
    // A sale's own columns, looked up once: a lookup by name walks the record's fields, and there
    // are seventeen of them for every sale of the month.
    enum Venda {
        CategoriaPessoa,
        TipoReceituario,
        TipoUso,
        NomPaciente,
        IdadePaciente,
        UnidadeIdade,
        SexoPaciente,
        CidPaciente,
        DocumentoPrescritor,
        ConselhoPrescritor,
        UfConselho,
        CpfCnpjCliente,
        NomCliente,
        DocumentoCliente,
        OrgaoCliente,
        TipoDocumentoCliente,
        UfCliente,
        ColunasVenda
    };
    static constexpr const char *NomesVenda[ColunasVenda] = {"COD_CATEGORIA_PESSOA",
                                                             "SEQ_TIPO_RECEITUARIO",
                                                             "SEQ_TIPO_USO_PRODUTO",
                                                             "NOM_PACIENTE",
                                                             "NUM_IDADE_PACIENTE",
                                                             "COD_UNIDADE_IDADE_PACIENTE",
                                                             "COD_SEXO_PACIENTE",
                                                             "NUM_CID_PACIENTE",
                                                             "NUM_DOCUMENTO",
                                                             "DES_SIGLA_ORGAO_EMISSOR",
                                                             "SIG_UF_ORGAO_EMISSOR",
                                                             "NUM_CPF_CNPJ_CLIENTE",
                                                             "NOM_PESSOA_CLIENTE",
                                                             "NUM_DOCUMENTO_CLIENTE",
                                                             "DES_SIGLA_ORGAO_EMISSOR_CLIENTE",
                                                             "SEQ_TIPO_DOCUMENTO_CLIENTE",
                                                             "SIG_UF_ORGAO_EMISSOR_CLIENTE"};
    int cVenda[ColunasVenda] = {};
    if (venda)
        for (int c = 0; c < ColunasVenda; ++c)
            cVenda[c] = col(NomesVenda[c]);
    while (q.next()) {
        MensagemSngpc::Nota n;
        n.seq = q.value(cSeq).toLongLong();
        n.numNf = texto(q.value(cNum));
        n.datNf = data(q.value(cDatNf));
        n.datOperacao = data(q.value(cDatOp));
        n.temPessoa = !q.value(cExiste).isNull();
        n.cpfCnpjPessoa = texto(q.value(cCpf));
        n.nomPessoa = texto(q.value(cNom));
        n.desTipoOperacao = texto(q.value(cDes));
        n.codAnvisa = texto(q.value(cAnvisa));
        if (venda) {
            auto v = [&](Venda coluna) { return texto(q.value(cVenda[coluna])); };
            if (movement::isDistributorSaleDestination(v(CategoriaPessoa)))
                deDistribuidor.insert(n.seq);
            n.tipoReceituario = v(TipoReceituario);
            n.tipoUso = v(TipoUso);
            n.nomPaciente = v(NomPaciente);
            n.idadePaciente = v(IdadePaciente);
            n.unidadeIdadePaciente = v(UnidadeIdade);
            n.sexoPaciente = v(SexoPaciente);
            n.cidPaciente = v(CidPaciente);
            n.documentoPrescritor = v(DocumentoPrescritor);
            n.conselhoPrescritor = v(ConselhoPrescritor);
            n.ufConselho = v(UfConselho);
            n.cpfCnpjCliente = v(CpfCnpjCliente);
            n.nomCliente = v(NomCliente);
            n.documentoCliente = v(DocumentoCliente);
            n.orgaoCliente = v(OrgaoCliente);
            n.tipoDocumentoCliente = v(TipoDocumentoCliente);
            n.ufCliente = v(UfCliente);
        }
        posicao.insert(n.seq, int(notas.size()));
        notas << std::move(n);
    }

    QSqlQuery qi = db.exec(itens.sql, params);
    qi.setForwardOnly(true);
    const QSqlRecord ri = qi.record();
    const int iNota = ri.indexOf(QStringLiteral("SEQ_NOTA_FISCAL")),
              iSeq = ri.indexOf(QStringLiteral("SEQ_NOTA_FISCAL_ITEM")),
              iLote = ri.indexOf(QStringLiteral("NUM_LOTE_PRODUTO")), iQtd = ri.indexOf(QStringLiteral("QTD_PRODUTO")),
              iUso = ri.indexOf(QStringLiteral("SIT_USO_PROLONGADO")),
              iReg = ri.indexOf(QStringLiteral("NUM_REG_MIN_SAUDE")),
              iClasse = ri.indexOf(QStringLiteral("TIP_CLASSE_TERAPEUTICA")),
              iUnidade = ri.indexOf(QStringLiteral("COD_UNIDADE_MEDIDA")),
              iProduto = ri.indexOf(QStringLiteral("PRODUTO_APRESENTACAO"));
    while (qi.next()) {
        const auto it = posicao.constFind(qi.value(iNota).toLongLong());
        if (it == posicao.constEnd())
            continue;
        MensagemSngpc::Item i;
        i.seq = qi.value(iSeq).toLongLong();
        i.lote = texto(qi.value(iLote));
        i.quantidade = qi.value(iQtd);
        i.usoProlongado = texto(qi.value(iUso));
        i.registro = texto(qi.value(iReg));
        i.classeTerapeutica = texto(qi.value(iClasse));
        i.unidade = texto(qi.value(iUnidade));
        i.produto = texto(qi.value(iProduto));
        notas[*it].itens << std::move(i);
    }
    if (vendasDistribuidor && !deDistribuidor.isEmpty()) {
        QVector<MensagemSngpc::Nota> receitas;
        for (MensagemSngpc::Nota &n : notas)
            (deDistribuidor.contains(n.seq) ? *vendasDistribuidor : receitas) << std::move(n);
        notas = std::move(receitas);
    }
    return notas;
}

// The notes of one block read by two queries (by each of their dates), in key order.
void porChave(QVector<MensagemSngpc::Nota> &notas)
{
    std::sort(notas.begin(), notas.end(),
              [](const MensagemSngpc::Nota &a, const MensagemSngpc::Nota &b) { return a.seq < b.seq; });
}

// Where the period starting on `inicio` lies: whether it is the first movement period not yet accepted
// (after the accepted ones, none other between), and then the accepted periods' span, [first start,
// day after the last end), empty when none was accepted.
struct Posicao
{
    bool primeiro = false;
    QVariantList aceitos;
};
Posicao posicaoDe(Database &db, const QDate &inicio)
{
    QSqlQuery q =
        db.exec(QStringLiteral("SELECT min(substr(DAT_INICIO_PERIODO, 1, 10)), max(substr(DAT_FIM_PERIODO, 1, "
                               "10)) FROM TRANSMISSAO WHERE ifnull(TIP_TRANSMISSAO, 'M') = 'M' AND "
                               "SIT_ACEITO = 'S'"));
    const QDate ultimo = q.next() ? QDate::fromString(q.value(1).toString(), Qt::ISODate) : QDate();
    if (ultimo.isValid() && inicio <= ultimo)
        return {};
    const QVariantList span = ultimo.isValid()
                                  ? QVariantList{q.value(0).toString(), ultimo.addDays(1).toString(Qt::ISODate)}
                                  : QVariantList();
    q.finish();
    const bool outroAntes = db.scalar(QStringLiteral("SELECT 1 FROM TRANSMISSAO WHERE ifnull(TIP_TRANSMISSAO, 'M') = "
                                                     "'M' AND substr(DAT_INICIO_PERIODO, 1, 10) >= ? AND "
                                                     "substr(DAT_INICIO_PERIODO, 1, 10) < ? LIMIT 1"),
                                      {span.isEmpty() ? QString() : span[1], inicio.toString(Qt::ISODate)})
                                .isValid();
    return outroAntes ? Posicao{} : Posicao{true, span};
}

// Keeps the notes never sent (ledger::unsentForWantOfItsDate).
QVector<MensagemSngpc::Nota> naoEnviadas(Database &db, QVector<MensagemSngpc::Nota> notas)
{
    notas.removeIf([&](const MensagemSngpc::Nota &n) { return !ledger::unsentForWantOfItsDate(db, n.seq); });
    return notas;
}

} // namespace

const QVector<Consulta> &consultas()
{
    static const QVector<Consulta> c = montaConsultas();
    return c;
}

QVariantList parametros(const QDate &inicio, const QDate &fim)
{
    return {inicio.toString(Qt::ISODate), fim.addDays(1).toString(Qt::ISODate)};
}

MensagemSngpc::Movimento le(Database &db, const QDate &inicio, const QDate &fim, const QString &cnpjEmissor)
{
    const QVector<Consulta> &c = consultas();
    const QVariantList params = parametros(inicio, fim);
    MensagemSngpc::Movimento m;
    m.cnpjEmissor = cnpjEmissor;
    m.inicio = inicio;
    m.fim = fim;
    m.entradas = leNotas(db, c[0], c[1], params, false) + leNotas(db, c[11], c[12], params, false);
    m.vendas = leNotas(db, c[2], c[3], params, true, &m.vendasDistribuidor);
    m.transferencias = leNotas(db, c[4], c[5], params, false) + leNotas(db, c[6], c[7], params, false);
    // The first file not yet accepted also reads the notes that count inside the accepted periods for
    // want of their own date and that no accepted file carries, and the notes the ledger cannot place
    // in any month: the builder names each as lacking its date.
    QVector<MensagemSngpc::Nota> distribuidor;
    const Posicao posicao = posicaoDe(db, inicio);
    if (!posicao.aceitos.isEmpty()) {
        const QVariantList &aceitos = posicao.aceitos;
        m.entradas += naoEnviadas(db, leNotas(db, c[13], c[14], aceitos, false));
        m.transferencias += naoEnviadas(db, leNotas(db, c[15], c[16], aceitos, false));
        m.vendas += naoEnviadas(db, leNotas(db, c[17], c[18], aceitos, true, &distribuidor)
                                        + leNotas(db, c[19], c[20], aceitos, true, &distribuidor));
        distribuidor = naoEnviadas(db, std::move(distribuidor));
    }
    if (posicao.primeiro) {
        m.entradas += leNotas(db, c[21], c[22], {}, false);
        m.vendas += leNotas(db, c[23], c[24], {}, true, &distribuidor);
        m.transferencias += leNotas(db, c[25], c[26], {}, false);
    }
    porChave(m.entradas);
    porChave(m.transferencias);

    QSqlQuery q = db.exec(c[8].sql, params);
    q.setForwardOnly(true);
    while (q.next()) {
        MensagemSngpc::Perda p;
        p.seq = q.value(0).toLongLong();
        p.motivo = texto(q.value(1));
        p.lote = texto(q.value(2));
        p.quantidade = q.value(3);
        p.datPerda = data(q.value(4));
        p.datOperacao = data(q.value(5));
        p.desMotivo = texto(q.value(6));
        p.registro = texto(q.value(7));
        p.unidade = texto(q.value(9));
        p.produto = texto(q.value(10));
        m.perdas << std::move(p);
    }
    // A distributor's sales by their exit, beside those the sales query found (without an exit
    // date); the sales on prescription counting on their prescription date join the others; in key order.
    m.vendas += leNotas(db, c[9], c[10], params, true, &distribuidor);
    porChave(m.vendas);
    m.vendasDistribuidor += std::move(distribuidor);
    porChave(m.vendasDistribuidor);
    return m;
}

QStringList textosRastro(const QDate &inicio, const QDate &fim)
{
    const QVariantList p = parametros(inicio, fim);
    const QString valores = QStringLiteral("\n-- ? = %1\n-- ? = %2\n").arg(p[0].toString(), p[1].toString());
    const QVector<Consulta> &c = consultas();
    return {c[0].sql + u'\n' + c[1].sql + valores + c[11].sql + u'\n' + c[12].sql + valores,
            c[2].sql + u'\n' + c[3].sql + valores + c[9].sql + u'\n' + c[10].sql + valores, c[8].sql + valores};
}

} // namespace MensagemSngpcRepositorio
