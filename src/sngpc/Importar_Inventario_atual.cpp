#include "sngpc/Importar_Inventario_atual.h"

#include "frame/Configuracao.h"
#include "frame/Funcoes.h"
#include "frame/global.h"
#include "frame/uWebServices.h"
#include "platform/Errors.h"
#include "platform/db/Database.h"
#include "sngpc/EstadoTransmissao.h"
#include "stock/Estoque.h"
#include "stock/LedgerDates.h"
#include "stock/StockUnitOfWork.h"

#include <QSet>
#include <QSqlQuery>

#include <nlohmann/json.hpp>

namespace Importar_Inventario_atual {

namespace {

using Json = nlohmann::ordered_json;

const QString FimLinha = QStringLiteral("\n\r");
const QString SqlEstabelecimento = QStringLiteral("NUM_CPF_CNPJ = ? AND COD_CATEGORIA_PESSOA = 'EST'");
// How long the relay may stay silent: it logs into ANVISA's site and reads the whole inventory.
constexpr int EsperaRelayMs = 90000;
int g_esperaRelayMs = EsperaRelayMs;

// A member's value as text: a text as it is, any other value as JSON writes it; missing or null: empty.
QString texto(const Json &objeto, const char *nome)
{
    if (!objeto.is_object())
        return {};
    const auto i = objeto.find(nome);
    if (i == objeto.end() || i->is_null())
        return {};
    if (i->is_string())
        return QString::fromStdString(i->get<std::string>()).trimmed();
    return QString::fromStdString(i->dump()).trimmed();
}

QString naoInformado(const QString &valor, const QString &substituto)
{
    return valor.toLower() == u"false" ? substituto : valor;
}

// A date the relay sends for a day: shown as dd/mm/yyyy when it is one (its time dropped), else as it came.
QString textoDia(const QString &valor)
{
    const QDateTime d = parseDateTime(valor);
    return d.isValid() ? d.date().toString(QStringLiteral("dd/MM/yyyy")) : valor;
}

// A shown date text as a date (day/month/year whatever the system's locale); null when it is none.
QVariant dia(const QString &valor)
{
    const QDateTime d = parseDateTime(valor);
    return d.isValid() ? QVariant(d.date()) : QVariant();
}

QVariant inteiro(const QString &valor)
{
    bool ok = false;
    const qint64 n = valor.toLongLong(&ok);
    return ok ? QVariant(n) : QVariant();
}

QDate dataDe(const QVariant &v) { return v.isNull() ? QDate() : QDate::fromString(v.toString().left(10), Qt::ISODate); }

QString msgQuantidade(const Medicamento &m, const QString &lote, const QString &quantidade)
{
    return QStringLiteral("A quantidade do medicamento %1 %2 (%3), lote %4, recebida da Anvisa não é válida (%5): "
                          "deve ser um número inteiro de 0 a 999.999.\n\r\n\rNada foi importado.")
        .arg(m.nome, m.apresentacao, m.registro, lote, quantidade);
}

QString msgDuplicidade(const QString &produto, const QString &lote, const QString &existente)
{
    const QString q = QStringLiteral("\"");
    return QStringLiteral("Atenção!\n\r\n\rO medicamento ") + produto + QStringLiteral(" / Lote: ") + lote
           + QStringLiteral(" está em duplicidade com o lote ") + q + existente + q
           + QStringLiteral(" no inventário atual na Anvisa.") + FimLinha + FimLinha
           + QStringLiteral("O processo de importação reconhecerá como mesmo medicamento do lote ") + q + existente + q
           + QStringLiteral(" e somará suas quantidades.") + FimLinha + FimLinha
           + QStringLiteral("Para evitar problemas de saldo nas transmissões é necessário fazer o mesmo ajuste no "
                            "inventário da Anvisa na opção ")
           + q + QStringLiteral("Finalizar Inventário") + q + QStringLiteral(" e selecionando o ") + q
           + QStringLiteral("Motivo da Finalização: Ajuste de Inventário") + q + u'.';
}

// A staged batch to write, with its medicine's texts.
struct LoteEncenado
{
    QString registro;
    QString lote;
    qint64 quantidade = 0;
    QString nome;
    QString apresentacao;
};

// The staged batches above 0, in staging order, with their medicine.
QVector<LoteEncenado> lotesEncenados(Database &db)
{
    QSqlQuery q = db.exec(QStringLiteral(
        "SELECT L.NUM_REG_MIN_SAUDE, L.NUM_LOTE, L.QTD_ATUAL, "
        "(SELECT M.NOM_MEDICAMENTO FROM IMP_INV_MED M WHERE M.NUM_REG_MIN_SAUDE = L.NUM_REG_MIN_SAUDE "
        "ORDER BY M.rowid LIMIT 1), "
        "(SELECT M.DES_APRESENTACAO FROM IMP_INV_MED M WHERE M.NUM_REG_MIN_SAUDE = L.NUM_REG_MIN_SAUDE "
        "ORDER BY M.rowid LIMIT 1) "
        "FROM IMP_INV_MED_LOTE L WHERE L.QTD_ATUAL > 0 ORDER BY L.rowid"));
    QVector<LoteEncenado> lotes;
    while (q.next())
        lotes << LoteEncenado{q.value(0).toString(), q.value(1).toString(), q.value(2).toLongLong(),
                              q.value(3).toString().toUpper(), q.value(4).toString().toUpper()};
    return lotes;
}

// The product of a staged registration: the first one registered with it (0 when none), and its unit.
struct ProdutoExistente
{
    int seq = 0;
    int unidade = 0;
};
ProdutoExistente produtoDe(Database &db, const QString &registro)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT SEQ_PRODUTO, COD_UNIDADE_MEDIDA FROM PRODUTO "
                                         "WHERE NUM_REG_MIN_SAUDE = ? ORDER BY SEQ_PRODUTO LIMIT 1"),
                          {FormataRegistroMS(registro)});
    if (!q.next())
        return {};
    return {q.value(0).toInt(), q.value(1).toInt()};
}

} // namespace

// ---- The request --------------------------------------------------------------------------------

QString siteAnvisa(bool homologacao)
{
    return homologacao ? Configuracao::siteSngpcHomologacao() : Configuracao::siteSngpc();
}

QList<net::FormField> campos(const QString &email, const QString &senha, const QString &site)
{
    return {{QStringLiteral("email"), email},
            {QStringLiteral("s"), senha.trimmed()},
            {QStringLiteral("cnpj"), Estabelecimento.NumCpfCnpj},
            {QStringLiteral("hash"), ParametroHash()},
            {QStringLiteral("url"), site}};
}

QByteArray httpPostJson(const QString &endereco, const QList<net::FormField> &campos)
{
    net::HttpRequest pedido;
    pedido.method = "POST";
    pedido.url = endereco;
    pedido.body = net::HttpClient::formEncode(campos);
    pedido.headers = {{"Content-Type", "application/json"},
                      {"Connection", "keep-alive"},
                      {"Cache-Control", "no-cache"},
                      {"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"}};
    pedido.userAgent = "Mozilla/4.0 (compatible; MSIE 5.01; Windows NT 5.0)";
    pedido.maxRedirects = 5;
    // The login and password travel to the relay only over verified https.
    net::HttpClient http;
    http.requireHttps();
    http.control().idleTimeoutMs = g_esperaRelayMs;
    try {
        const net::HttpResponse resposta = http.send(pedido);
        resposta.ensureSuccess();
        return resposta.body;
    } catch (const Error &) {
        return {};
    }
}

void defineEsperaRelay(int ms) { g_esperaRelayMs = ms > 0 ? ms : EsperaRelayMs; }

// ---- The answer ---------------------------------------------------------------------------------

Resposta lerInventarioJson(const QByteArray &bruto)
{
    Resposta r;
    const QByteArray corpo = bruto.trimmed();
    const Json raiz = Json::parse(corpo.constBegin(), corpo.constEnd(), nullptr, false);
    if (raiz.is_discarded() || !raiz.is_object())
        return r;
    r.valida = true;
    r.mensagem = texto(raiz, "mensagem");
    r.erro = texto(raiz, "erro");

    const auto d = raiz.find("dados");
    if (d == raiz.end() || !d->is_object())
        return r;
    Cabecalho &c = r.cabecalho;
    c.empresa = naoInformado(texto(*d, "empresa"), NaoInformadoEmpresa);
    c.cnpj = FormataCPFCNPJ(texto(*d, "cnpj"));
    c.responsavel = naoInformado(texto(*d, "responsavel_tecnico"), NaoInformadoResponsavel);
    c.desde = textoDia(texto(*d, "responsavel_tecnico_desde"));
    c.crf = texto(*d, "crf");
    c.dataConfirmacao = textoDia(texto(*d, "data_confirmacao_inventario"));
    c.dataVisualizacao = texto(*d, "data_visualizacao_geracao_relatorio");
    c.dataValidacao = texto(*d, "data_validacao_ultimo_arquivo");
    c.dataFinal = texto(*d, "data_final_ultimo_periodo");

    const auto lista = d->find("medicamento");
    if (lista == d->end() || !lista->is_array())
        return r;
    for (const Json &item : *lista) {
        if (!item.is_object())
            continue;
        Medicamento m;
        m.registro = texto(item, "REGISTRO");
        m.nome = texto(item, "MEDICAMENTO");
        m.apresentacao = texto(item, "APRESENTACAO");
        m.forma = texto(item, "FORMA_FARM");
        if (const auto p = item.find("PARAMS"); p != item.end()) {
            m.tipVisualizacao = texto(*p, "tpVisualizacao");
            m.tipMp = texto(*p, "pMT");
            m.codApresentacao = texto(*p, "CO_APRESENTACAO_PRODUTO");
            m.codInventario = texto(*p, "CO_INVENTARIO");
        }
        if (const auto l = item.find("LOTES"); l != item.end() && l->is_object())
            for (auto lote = l->begin(); lote != l->end(); ++lote)
                m.lotes.append({QString::fromStdString(lote.key()).trimmed(),
                                lote->is_string() ? QString::fromStdString(lote->get<std::string>()).trimmed()
                                                  : QString::fromStdString(lote->dump())});
        r.medicamentos << m;
    }
    return r;
}

ResponsavelTecnico responsavel(Database &db, qint64 numPessoa)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT NOM_PESSOA, NUM_DOCUMENTO, SIG_UF, NUM_CRF FROM VW_RESPONSAVEL_TECNICO "
                                         "WHERE NUM_PESSOA = ?"),
                          {numPessoa});
    if (!q.next())
        return {};
    return {q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()};
}

void completaCabecalho(Cabecalho &c, const ResponsavelTecnico &rt)
{
    if (c.responsavel.trimmed().isEmpty()) {
        c.responsavel = rt.nome;
        c.crf = rt.documento + u'/' + rt.uf;
    }
    if (c.crf.trimmed().isEmpty())
        c.crf = rt.crf;
}

// ---- Staging and conclusion -------------------------------------------------------------------

void limparTabelasImportacao(Database &db)
{
    Transaction tx(db);
    db.exec(QStringLiteral("DELETE FROM IMP_INV"));
    db.exec(QStringLiteral("DELETE FROM IMP_INV_MED"));
    db.exec(QStringLiteral("DELETE FROM IMP_INV_MED_LOTE"));
    tx.commit();
}

int encena(Database &db, const Resposta &resposta, const QDateTime &agora, const ProgressCallback &progresso)
{
    // Every quantity first: the staging is all or nothing.
    for (const Medicamento &m : resposta.medicamentos)
        for (const auto &[lote, quantidade] : m.lotes) {
            bool ok = false;
            const qint64 q = quantidade.toLongLong(&ok);
            if (!ok || q < 0 || q > kMaxQuantity)
                throw Error(msgQuantidade(m, lote, quantidade));
        }

    const Cabecalho &c = resposta.cabecalho;
    Transaction tx(db);
    limparTabelasImportacao(db);
    db.exec(QStringLiteral("INSERT INTO IMP_INV (ID, SIT_PROCESSADO, DAT_INCLUSAO, NOM_EMPRESA, NOM_RT, NUM_CRF, "
                           "NUM_CNPJ, DAT_RT_DESDE, DAT_CONFIRMACAO, DAT_VISUALIZACAO, DAT_VALIDACAO, "
                           "DAT_FINAL_PERIODO) VALUES (0, 'N', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {agora, c.empresa, c.responsavel, c.crf, c.cnpj, dia(c.desde), dia(c.dataConfirmacao), dia(c.dataVisualizacao), dia(c.dataValidacao),
             dia(c.dataFinal)});
    int medicamentos = 0;
    int lotes = 0;
    for (const Medicamento &m : resposta.medicamentos) {
        db.exec(QStringLiteral("INSERT INTO IMP_INV_MED (ID, NUM_REG_MIN_SAUDE, NOM_MEDICAMENTO, DES_APRESENTACAO, "
                               "DES_FORMA_FARM, TIP_VISUALIZACAO, TIP_MP, COD_APRESENTACAO, COD_INVENTARIO, "
                               "DAT_INCLUSAO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {medicamentos, m.registro, m.nome, m.apresentacao, m.forma, m.tipVisualizacao, m.tipMp,
                 inteiro(m.codApresentacao), inteiro(m.codInventario), agora});
        for (const auto &[lote, quantidade] : m.lotes) {
            db.exec(QStringLiteral("INSERT INTO IMP_INV_MED_LOTE (ID, NUM_REG_MIN_SAUDE, NUM_LOTE, QTD_ATUAL, "
                                   "DAT_INCLUSAO) VALUES (?, ?, ?, ?, ?)"),
                    {lotes, m.registro, lote, quantidade.toLongLong(), agora});
            ++lotes;
        }
        ++medicamentos;
        if (progresso)
            progresso(QString(), medicamentos, int(resposta.medicamentos.size()));
    }
    tx.commit();
    return lotes;
}

bool podeReprocessar(Database &db)
{
    return db.scalar(QStringLiteral("SELECT count(*) FROM IMP_INV")).toInt() > 0
           && db.scalar(QStringLiteral("SELECT count(*) FROM INVENTARIO")).toInt()
                  != db.scalar(QStringLiteral("SELECT count(*) FROM IMP_INV_MED_LOTE")).toInt();
}

QHash<QString, int> perguntaUnidades(Database &db)
{
    QHash<QString, int> unidades;
    QSet<QString> perguntados;
    for (const LoteEncenado &l : lotesEncenados(db)) {
        if (perguntados.contains(l.registro))
            continue;
        const ProdutoExistente p = produtoDe(db, l.registro);
        if (p.seq > 0 && p.unidade > 0)
            continue;
        perguntados.insert(l.registro);
        const int resposta = ExibeMensagem(QStringLiteral("Qual a unidade de medida do medicamento ?<br>")
                                               + (l.nome + u' ' + l.apresentacao).toHtmlEscaped()
                                               + QStringLiteral("<br>") + l.registro.toHtmlEscaped(),
                                           TituloUnidade, 600, 200, QStringLiteral("1-Caixa"),
                                           QStringLiteral("2-Frasco"), QString(), 0, 2, 3, 1);
        if (resposta == 1 || resposta == 2)
            unidades.insert(l.registro, resposta);
    }
    return unidades;
}

QStringList gravarInventarioImportado(Database &db, const QHash<QString, int> &unidades, const QDateTime &agora,
                                      const QString &ip, const ProgressCallback &progresso)
{
    QDate confirmacao, validacao;
    {
        QSqlQuery q = db.exec(QStringLiteral("SELECT DAT_CONFIRMACAO, DAT_FINAL_PERIODO, DAT_VALIDACAO FROM IMP_INV "
                                             "ORDER BY rowid DESC LIMIT 1"));
        if (!q.next())
            throw Error(QStringLiteral("Não há inventário importado a gravar."));
        confirmacao = dataDe(q.value(0));
        // ANVISA's last validated period ends on the final date, else on the last validated file's date.
        validacao = dataDe(q.value(1));
        if (!validacao.isValid())
            validacao = dataDe(q.value(2));
    }
    // Without a confirmation there is no accepted inventory transmission, so the inventory stays open.
    const QDateTime inventario = confirmacao.isValid() && validacao.isValid() ? QDateTime(validacao, QTime(0, 0))
                                                                              : QDateTime();
    const QVector<LoteEncenado> lotes = lotesEncenados(db);

    QStringList duplicados;
    const TEstabelecimento anterior = Estabelecimento;
    try {
        Transaction tx(db);
        db.exec(QStringLiteral("DELETE FROM INVENTARIO"));
        if (confirmacao.isValid())
            db.exec(QStringLiteral("DELETE FROM TRANSMISSAO WHERE date(DAT_FIM_PERIODO) <= ?"), {confirmacao});

        QHash<QString, int> produtos;                  // staged registration -> product
        struct Linha { qint64 seq; QString lote; };
        QHash<QPair<int, QString>, Linha> linhas;      // product and batch key -> INVENTARIO row
        const QVariant inclusao = inventario.isValid() ? inventario : agora;
        int posicao = 0;
        for (const LoteEncenado &l : lotes) {
            int produto = produtos.value(l.registro);
            if (produto == 0) {
                produto = produtoDe(db, l.registro).seq;
                if (produto > 0) {
                    db.exec(QStringLiteral("UPDATE PRODUTO SET DES_PRODUTO = ?, DES_APRESENTACAO = ?, "
                                           "SIT_CANCELADO = 'N', SIT_ANVISA = 'S' WHERE SEQ_PRODUTO = ?"),
                            {l.nome, l.apresentacao, produto});
                } else {
                    db.exec(QStringLiteral("INSERT INTO PRODUTO (NUM_REG_MIN_SAUDE, DES_PRODUTO, DES_APRESENTACAO, "
                                           "SIT_CANCELADO, DAT_INCLUSAO, SIT_ANVISA) VALUES (?, ?, ?, 'N', ?, 'S')"),
                            {FormataRegistroMS(l.registro), l.nome, l.apresentacao, agora});
                    produto = db.scalar(QStringLiteral("SELECT last_insert_rowid()")).toInt();
                }
                if (const int unidade = unidades.value(l.registro); unidade > 0)
                    db.exec(QStringLiteral("UPDATE PRODUTO SET COD_UNIDADE_MEDIDA = ? WHERE SEQ_PRODUTO = ?"),
                            {unidade, produto});
                produtos.insert(l.registro, produto);
            }

            // Batches that differ only in letter case or accents are one batch of the books.
            const auto chave = qMakePair(produto, ledger::batchKey(l.lote));
            if (const auto existente = linhas.constFind(chave); existente != linhas.constEnd()) {
                db.exec(QStringLiteral("UPDATE INVENTARIO SET QTD_PRODUTO = QTD_PRODUTO + ? WHERE SEQ_INVENTARIO = ?"),
                        {l.quantidade, existente->seq});
                duplicados << msgDuplicidade(l.nome + u' ' + l.apresentacao, l.lote, existente->lote);
            } else {
                db.exec(QStringLiteral("INSERT INTO INVENTARIO (DAT_INCLUSAO, SEQ_PRODUTO, NUM_LOTE, QTD_PRODUTO, "
                                       "SIT_IMPORTADO) VALUES (?, ?, ?, ?, 'S')"),
                        {inclusao, produto, l.lote, l.quantidade});
                linhas.insert(chave, {db.scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong(), l.lote});
            }
            if (progresso)
                progresso(QString(), ++posicao, int(lotes.size()));
        }

        if (db.exec(QStringLiteral("UPDATE PESSOA SET DAT_INVENTARIO = ?, DAT_INVENTARIO_ANTIGA = NULL WHERE ")
                        + SqlEstabelecimento,
                    {inventario.isValid() ? QVariant(inventario.date()) : QVariant(), Estabelecimento.NumCpfCnpj})
                .numRowsAffected()
            < 1)
            throw Error(QStringLiteral("O estabelecimento não foi encontrado no cadastro."));
        Estabelecimento.DatInventario = inventario;
        Estabelecimento.DatInventarioAntiga = QDateTime();

        if (confirmacao.isValid()) {
            // The movements and periods up to the inventory are gone before the inventory's own
            // transmission row is written (it starts within them).
            if (inventario.isValid())
                ExcluiMovimentacoesAnteriores(true, inventario);
            const QDateTime dia(confirmacao, QTime(0, 0));
            db.exec(QStringLiteral("INSERT INTO TRANSMISSAO (DAT_INCLUSAO, DAT_INICIO_PERIODO, DAT_FIM_PERIODO, "
                                   "DAT_RECEBIMENTO, DAT_TRANSMISSAO, SIT_ACEITO, SIT_VALIDADO, DAT_VALIDACAO, "
                                   "NUM_IP_CLIENTE, DES_RESULTADO_TRANSMISSAO, TIP_TRANSMISSAO) "
                                   "VALUES (?, ?, ?, ?, ?, 'S', ?, ?, ?, ?, ?)"),
                    {agora, confirmacao, confirmacao, dia, dia,
                     inventario.isValid() ? QStringLiteral("S") : QStringLiteral("N"),
                     inventario.isValid() ? QVariant(inventario) : QVariant(), ip,
                     QStringLiteral("Arquivo recebido com sucesso, em ") + dia.toString(QStringLiteral("dd/MM/yyyy"))
                         + QStringLiteral(", as ") + dia.toString(QStringLiteral("HH:mm:ss")),
                     EstadoTransmissao::TipoInventario});
        }
        Estabelecimento.SitInventarioAceito = inventario.isValid();
        RecalculaEstoque(0);
        db.exec(QStringLiteral("UPDATE IMP_INV SET SIT_PROCESSADO = 'S'"));
        tx.commit();
    } catch (...) {
        Estabelecimento = anterior;
        throw;
    }
    CarregaDatasTransmissao();
    if (ledger::currentRange().active) {
        try {
            Configuracao::gravaEstoqueRecalculado();
        } catch (const SettingsError &) {
        }
    }
    return duplicados;
}

} // namespace Importar_Inventario_atual
