#include "sngpc/Importar_Inventario_atual.h"

#include "frame/Configuracao.h"
#include "frame/Funcoes.h"
#include "frame/global.h"
#include "frame/uWebServices.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/db/Database.h"
#include "platform/net/Transfer.h"
#include "platform/text/Invisivel.h"
#include "platform/text/JsonLimitado.h"
#include "sngpc/EstadoTransmissao.h"
#include "stock/Estoque.h"
#include "stock/ImportGate.h"
#include "stock/LedgerDates.h"
#include "stock/StockUnitOfWork.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

namespace Importar_Inventario_atual {

namespace {

using Json = nlohmann::ordered_json;
namespace G = importgate;

// The answer nests five deep (answer, dados, medicamento, a medicine, LOTES); anything much deeper
// is no inventory, and would only cost stack to read.
constexpr int ProfundidadeMaxima = 16;
// Nor does any object of it hold more members than this (a medicine's batches are the most: tens).
constexpr std::size_t MembrosMaximos = 10000;
// Nor the whole answer more values than the largest answer the relay may send holds: the reply cap
// over the fewest bytes a value takes as the relay writes one (a batch, "L":1, with its comma). So
// the bound refuses no answer the cap lets arrive, and only what costs more to read than its bytes
// (empty lists, of 3 bytes each) meets it.
constexpr qint64 BytesPorValor = 6;
qint64 valoresMaximos() { return net::replyLimits().callMaxBytes / BytesPorValor; }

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

// Reads the answer in one pass, in time linear in its members however many one object has (the
// library's own reader looks every key up among the members before it): members are appended in
// the order they came, a member written twice is kept twice and the first such one is remembered
// (which value counts cannot be told), and a container nested deeper than ProfundidadeMaxima, or an
// object of more than MembrosMaximos members, stops the reading. The members read are kept ordered,
// never hashed: the keys come from outside, and keys chosen to collide in a hash of fixed seed would
// make each look-up walk all the others.
class LeitorResposta : public nlohmann::json_sax<Json>
{
public:
    Json raiz;
    // The first member written twice: the keys and array positions down to its object, and its name.
    std::vector<std::string> caminhoRepetido;
    std::string repetido;
    bool membrosDemais = false;

    bool null() override { return valor(nullptr); }
    bool boolean(bool b) override { return valor(b); }
    bool number_integer(number_integer_t n) override { return valor(n); }
    bool number_unsigned(number_unsigned_t n) override { return valor(n); }
    bool number_float(number_float_t n, const string_t &) override { return valor(n); }
    bool string(string_t &s) override { return valor(std::move(s)); }
    bool binary(binary_t &b) override { return valor(std::move(b)); }
    bool start_object(std::size_t) override { return abre(Json::object()); }
    bool start_array(std::size_t) override { return abre(Json::array()); }
    bool end_object() override { return fecha(); }
    bool end_array() override { return fecha(); }
    bool key(string_t &k) override
    {
        Nivel &n = m_pilha.back();
        // Every member counts, a repeated one too: one key written millions of times is no inventory.
        if (++n.membros > MembrosMaximos) {
            membrosDemais = true;
            return false;
        }
        if (!n.chaves.insert(k).second && repetido.empty()) {
            for (std::size_t i = 1; i < m_pilha.size(); ++i)
                caminhoRepetido.push_back(m_pilha[i].nome);
            repetido = k;
        }
        n.chave = std::move(k);
        return true;
    }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override { return false; }

private:
    struct Nivel
    {
        Json *valor = nullptr;
        std::string nome;             // its key, or its position, in the container holding it
        std::string chave;            // objects: the member being read
        std::set<std::string> chaves; // objects: the members read
        std::size_t membros = 0;      // objects: how many, repeated ones included
    };
    std::vector<Nivel> m_pilha;

    // The name the next value takes in the open container.
    std::string proximoNome() const
    {
        if (m_pilha.empty())
            return {};
        const Nivel &n = m_pilha.back();
        return n.valor->is_array() ? std::to_string(n.valor->size()) : n.chave;
    }
    // Appends a value to the open container (or makes it the root): never a look-up.
    Json *poe(Json &&v)
    {
        if (m_pilha.empty()) {
            raiz = std::move(v);
            return &raiz;
        }
        Nivel &n = m_pilha.back();
        if (n.valor->is_array()) {
            auto &a = n.valor->get_ref<Json::array_t &>();
            a.push_back(std::move(v));
            return &a.back();
        }
        auto &o = n.valor->get_ref<Json::object_t &>();
        o.emplace_back(std::move(n.chave), std::move(v));
        return &o.back().second;
    }
    bool valor(Json &&v)
    {
        poe(std::move(v));
        return true;
    }
    bool abre(Json &&v)
    {
        if (m_pilha.size() >= ProfundidadeMaxima)
            return false;
        std::string nome = proximoNome();
        m_pilha.push_back({poe(std::move(v)), std::move(nome), {}, {}, 0});
        return true;
    }
    bool fecha()
    {
        m_pilha.pop_back();
        return true;
    }
};

// A member's text for a column of `tamanho` characters.
QString coluna(const Json &objeto, const char *nome, int tamanho)
{
    return G::textoColuna(texto(objeto, nome), tamanho, G::Excesso::Corta).texto;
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

const QString NadaImportado = QStringLiteral("\n\r\n\rNada foi importado.");

// A value from outside as a message shows it: control characters as blanks, cut after 40 characters.
QString paraMensagem(const QString &valor)
{
    return G::semControles(valor.size() > 40 ? valor.left(40) + QStringLiteral("...") : valor);
}

// Whether `registro` is an MS registration: 13 digits, with or without the mask.
bool registroValido(const QString &registro)
{
    static const QRegularExpression forma(QStringLiteral(R"(^(\d{13}|\d\.\d{4}\.\d{4}\.\d{3}-\d)$)"));
    return forma.match(registro).hasMatch();
}

QString nomeMedicamento(const QString &nome, const QString &apresentacao, const QString &registro)
{
    return QStringLiteral("%1 %2 (%3)").arg(nome, apresentacao, paraMensagem(registro)).simplified();
}

// Every refusal names the answer, the item and the rule; nothing of the answer is kept.
QString recusa(const QString &onde, const QString &regra)
{
    return QStringLiteral("Inventário recebido da Anvisa, ") + onde + QStringLiteral(": ") + regra + NadaImportado;
}

QString noLote(const QString &medicamento, const QString &lote)
{
    return QStringLiteral("medicamento %1, lote \"%2\"").arg(medicamento, paraMensagem(lote));
}

QString msgRegistro(const QString &medicamento, const QString &registro)
{
    return recusa(
        QStringLiteral("medicamento ") + medicamento,
        QStringLiteral("o registro no Ministério da Saúde \"%1\" não tem 13 dígitos.").arg(paraMensagem(registro)));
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

// A date of the answer that decides what is deleted and from when the books count: never after
// today (it would delete the movements up to it and keep every later one outside the books), never
// before 2000. Empty when accepted or absent.
QString msgData(const QString &rotulo, const QDate &data)
{
    if (!data.isValid())
        return {};
    const QString regra = G::verificaDataInventario(data, Clock::today());
    if (regra.isEmpty())
        return {};
    return recusa(rotulo + u' ' + data.toString(QStringLiteral("dd/MM/yyyy")), regra);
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

// Refuses, before anything is written, a batch the books cannot hold: a junk registration, a bad
// batch, or batches of one medicine that differ only in case or accents adding up beyond the
// largest quantity. Empty when every batch is accepted.
QString confereLotes(const QVector<LoteEncenado> &lotes)
{
    QHash<QPair<QString, QString>, std::pair<qint64, QString>> somas; // the sum and the first spelling
    for (const LoteEncenado &l : lotes) {
        const QString medicamento = nomeMedicamento(l.nome, l.apresentacao, l.registro);
        if (!registroValido(l.registro))
            return msgRegistro(medicamento, l.registro);
        const G::Lote lote = G::verificaLote(l.lote);
        if (!lote.aceito())
            return recusa(QStringLiteral("medicamento ") + medicamento, lote.recusa);
        if (const QString regra = G::verificaQuantidade(l.quantidade, G::Faixa::Inventario); !regra.isEmpty())
            return recusa(noLote(medicamento, l.lote), regra);
        auto &[soma, primeiro] = somas[qMakePair(SomenteNumeros(l.registro), ledger::batchKey(lote.texto))];
        if (primeiro.isEmpty())
            primeiro = l.lote;
        soma += l.quantidade;
        if (const QString regra = G::verificaQuantidade(soma, G::Faixa::Inventario); !regra.isEmpty())
            return recusa(QStringLiteral("medicamento %1, lotes \"%2\" e \"%3\", que diferem só em maiúsculas e "
                                         "acentos e são somados")
                              .arg(medicamento, paraMensagem(primeiro), paraMensagem(l.lote)),
                          regra);
    }
    return {};
}

// The staged batches above 0, in staging order, with their medicine (the first staged with the
// registration), read in two passes so the time grows with the rows.
QVector<LoteEncenado> lotesEncenados(Database &db)
{
    QHash<QString, QPair<QString, QString>> medicamentos;
    db.forEach(
        QStringLiteral("SELECT NUM_REG_MIN_SAUDE, NOM_MEDICAMENTO, DES_APRESENTACAO FROM IMP_INV_MED "
                       "ORDER BY rowid"),
        {}, [&](const Database::Row &r) {
            const QString registro = r.value(0).toString();
            if (!medicamentos.contains(registro))
                medicamentos.insert(registro, {r.value(1).toString().toUpper(), r.value(2).toString().toUpper()});
        });
    QVector<LoteEncenado> lotes;
    db.forEach(QStringLiteral("SELECT NUM_REG_MIN_SAUDE, NUM_LOTE, QTD_ATUAL FROM IMP_INV_MED_LOTE "
                              "WHERE QTD_ATUAL > 0 ORDER BY rowid"),
               {}, [&](const Database::Row &r) {
                   const QString registro = r.value(0).toString();
                   const auto m = medicamentos.value(registro);
                   lotes << LoteEncenado{registro, r.value(1).toString(), r.value(2).toLongLong(), m.first, m.second};
               });
    return lotes;
}

// The products by their registration: the first one registered with it, and its unit.
struct ProdutoExistente
{
    int seq = 0;
    int unidade = 0;
};
QHash<QString, ProdutoExistente> produtosPorRegistro(Database &db)
{
    QHash<QString, ProdutoExistente> produtos;
    db.forEach(QStringLiteral("SELECT NUM_REG_MIN_SAUDE, SEQ_PRODUTO, COD_UNIDADE_MEDIDA FROM PRODUTO "
                              "WHERE NUM_REG_MIN_SAUDE IS NOT NULL ORDER BY SEQ_PRODUTO"),
               {}, [&](const Database::Row &r) {
                   const QString registro = r.value(0).toString();
                   if (!produtos.contains(registro))
                       produtos.insert(registro, {r.value(1).toInt(), r.value(2).toInt()});
               });
    return produtos;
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
    // A text that is not JSON is left to the reader below, as strict as the bound's: an answer it
    // cannot read is no answer.
    if (const jsonlimitado::Verificacao v = jsonlimitado::verifica(corpo, {valoresMaximos(), ProfundidadeMaxima});
        !v.aceita() && v.byte < 0) {
        r.valida = true;
        r.erro =
            recusa(QStringLiteral("a resposta"),
                   v.valoresDemais ? MsgValoresDemais.arg(valoresMaximos()).arg(net::replyLimits().callMaxBytes >> 20)
                                   : v.motivo + u'.');
        return r;
    }
    LeitorResposta leitor;
    if (!Json::sax_parse(corpo.constBegin(), corpo.constEnd(), &leitor) || !leitor.raiz.is_object()) {
        if (leitor.membrosDemais) {
            r.valida = true;
            r.erro = recusa(QStringLiteral("um objeto"), MsgMembrosDemais.arg(int(MembrosMaximos)));
        }
        return r;
    }
    const Json &raiz = leitor.raiz;
    r.valida = true;
    if (!leitor.repetido.empty())
        r.repetido = recusa(QStringLiteral("campo \"%1\"").arg(paraMensagem(QString::fromStdString(leitor.repetido))),
                            MsgMembroRepetido);
    // A member of the answer itself written twice ("dados" null, then an inventory) stops the reading
    // here: which of them is the answer cannot be told.
    if (!leitor.repetido.empty() && leitor.caminhoRepetido.empty()) {
        r.erro = r.repetido;
        return r;
    }
    // Shown in a message box: a few lines' worth is all a message needs.
    r.mensagem = coluna(raiz, "mensagem", 1000);
    r.erro = coluna(raiz, "erro", 1000);

    const auto d = raiz.find("dados");
    if (d == raiz.end() || !d->is_object())
        return r;
    r.temDados = true;
    // Each text no longer than the column it is staged in.
    Cabecalho &c = r.cabecalho;
    c.empresa = naoInformado(coluna(*d, "empresa", 255), NaoInformadoEmpresa);
    c.cnpj = G::textoColuna(FormataCPFCNPJ(coluna(*d, "cnpj", 20)), 20, G::Excesso::Corta).texto;
    c.responsavel = naoInformado(coluna(*d, "responsavel_tecnico", 255), NaoInformadoResponsavel);
    c.desde = textoDia(coluna(*d, "responsavel_tecnico_desde", 30));
    c.crf = coluna(*d, "crf", 50);
    c.dataConfirmacao = textoDia(coluna(*d, "data_confirmacao_inventario", 30));
    c.dataVisualizacao = coluna(*d, "data_visualizacao_geracao_relatorio", 30);
    c.dataValidacao = coluna(*d, "data_validacao_ultimo_arquivo", 30);
    c.dataFinal = coluna(*d, "data_final_ultimo_periodo", 30);

    const auto lista = d->find("medicamento");
    if (lista == d->end() || !lista->is_array())
        return r;
    // A member written twice inside a medicine is told with the medicine's name.
    const std::vector<std::string> &onde = leitor.caminhoRepetido;
    const bool repetidoNaLista = onde.size() >= 3 && onde[0] == "dados" && onde[1] == "medicamento";
    r.medicamentos.reserve(qsizetype(lista->size()));
    for (std::size_t posicao = 0; posicao < lista->size(); ++posicao) {
        const Json &item = lista->at(posicao);
        if (!item.is_object())
            continue;
        Medicamento m;
        // The registration and the batches are checked whole before staging; the other texts are cut.
        m.registro = texto(item, "REGISTRO");
        m.nome = coluna(item, "MEDICAMENTO", 100);
        m.apresentacao = coluna(item, "APRESENTACAO", 100);
        m.forma = coluna(item, "FORMA_FARM", 50);
        if (const auto p = item.find("PARAMS"); p != item.end()) {
            m.tipVisualizacao = coluna(*p, "tpVisualizacao", 1);
            m.tipMp = coluna(*p, "pMT", 1);
            m.codApresentacao = coluna(*p, "CO_APRESENTACAO_PRODUTO", 20);
            m.codInventario = coluna(*p, "CO_INVENTARIO", 20);
        }
        if (const auto l = item.find("LOTES"); l != item.end() && l->is_object())
            for (auto lote = l->begin(); lote != l->end(); ++lote)
                m.lotes.append({QString::fromStdString(lote.key()).trimmed(),
                                lote->is_string() ? QString::fromStdString(lote->get<std::string>()).trimmed()
                                                  : QString::fromStdString(lote->dump())});
        if (repetidoNaLista && onde[2] == std::to_string(posicao)) {
            const QString nome = QString::fromStdString(leitor.repetido);
            const QString medicamento = nomeMedicamento(m.nome, m.apresentacao, m.registro);
            r.repetido =
                onde.size() == 4 && onde[3] == "LOTES"
                    ? recusa(noLote(medicamento, nome), MsgMembroRepetido)
                    : recusa(QStringLiteral("medicamento %1, campo \"%2\"").arg(medicamento, paraMensagem(nome)),
                             MsgMembroRepetido);
        }
        r.medicamentos << m;
    }
    return r;
}

ResponsavelTecnico responsavel(Database &db, qint64 numPessoa)
{
    QSqlQuery q =
        db.exec(QStringLiteral("SELECT NOM_PESSOA, NUM_DOCUMENTO, SIG_UF, NUM_CRF FROM VW_RESPONSAVEL_TECNICO "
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

namespace {

QString confereDatas(const QDate &confirmacao, const QDate &validacao, const QDate &final)
{
    for (const auto &[rotulo, data] : {std::pair{QStringLiteral("Data da Confirmação do Inventário"), confirmacao},
                                       std::pair{QStringLiteral("Data de Validação do Último Arquivo"), validacao},
                                       std::pair{QStringLiteral("Data Final do Último Período"), final}})
        if (const QString m = msgData(rotulo, data); !m.isEmpty())
            return m;
    return {};
}

} // namespace

int encena(Database &db, const Resposta &resposta, const QDateTime &agora, const ProgressCallback &progresso)
{
    const Cabecalho &c = resposta.cabecalho;
    // Everything first: the staging is all or nothing.
    if (!resposta.repetido.isEmpty())
        throw Error(resposta.repetido);
    if (const QString m =
            confereDatas(dataDe(dia(c.dataConfirmacao)), dataDe(dia(c.dataValidacao)), dataDe(dia(c.dataFinal)));
        !m.isEmpty())
        throw Error(m);
    QVector<LoteEncenado> todos;
    for (const Medicamento &m : resposta.medicamentos) {
        const QString medicamento = nomeMedicamento(m.nome, m.apresentacao, m.registro);
        if (!registroValido(m.registro))
            throw Error(msgRegistro(medicamento, m.registro));
        for (const auto &[lote, quantidade] : m.lotes) {
            const G::Quantidade q = G::leQuantidade(quantidade, G::Faixa::Inventario);
            if (!q.aceita())
                throw Error(recusa(noLote(medicamento, lote), q.recusa));
            todos << LoteEncenado{m.registro, lote, q.valor, m.nome, m.apresentacao};
        }
    }
    if (const QString m = confereLotes(todos); !m.isEmpty())
        throw Error(m);

    Transaction tx(db);
    limparTabelasImportacao(db);
    db.run(QStringLiteral("INSERT INTO IMP_INV (ID, SIT_PROCESSADO, DAT_INCLUSAO, NOM_EMPRESA, NOM_RT, NUM_CRF, "
                          "NUM_CNPJ, DAT_RT_DESDE, DAT_CONFIRMACAO, DAT_VISUALIZACAO, DAT_VALIDACAO, "
                          "DAT_FINAL_PERIODO) VALUES (0, 'N', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
           {agora, c.empresa, c.responsavel, c.crf, c.cnpj, dia(c.desde), dia(c.dataConfirmacao),
            dia(c.dataVisualizacao), dia(c.dataValidacao), dia(c.dataFinal)});
    int medicamentos = 0;
    int lotes = 0;
    for (const Medicamento &m : resposta.medicamentos) {
        const QString registro = FormataRegistroMS(m.registro);
        db.run(QStringLiteral("INSERT INTO IMP_INV_MED (ID, NUM_REG_MIN_SAUDE, NOM_MEDICAMENTO, DES_APRESENTACAO, "
                              "DES_FORMA_FARM, TIP_VISUALIZACAO, TIP_MP, COD_APRESENTACAO, COD_INVENTARIO, "
                              "DAT_INCLUSAO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {medicamentos, registro, m.nome, m.apresentacao, m.forma, m.tipVisualizacao, m.tipMp,
                inteiro(m.codApresentacao), inteiro(m.codInventario), agora});
        // The batches in the order they were checked: `todos` holds their quantities as read.
        for (const auto &lote : m.lotes) {
            db.run(QStringLiteral("INSERT INTO IMP_INV_MED_LOTE (ID, NUM_REG_MIN_SAUDE, NUM_LOTE, QTD_ATUAL, "
                                  "DAT_INCLUSAO) VALUES (?, ?, ?, ?, ?)"),
                   {lotes, registro, lote.first, todos.at(lotes).quantidade, agora});
            ++lotes;
        }
        ++medicamentos;
        if (progresso)
            progresso(QString(), medicamentos, int(resposta.medicamentos.size()));
    }
    tx.commit();
    Sistema.DadosAlterados = true;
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
    const QHash<QString, ProdutoExistente> produtos = produtosPorRegistro(db);
    for (const LoteEncenado &l : lotesEncenados(db)) {
        if (perguntados.contains(l.registro))
            continue;
        const ProdutoExistente p = produtos.value(FormataRegistroMS(l.registro));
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
    QDate confirmacao, validacao, final;
    {
        QSqlQuery q = db.exec(QStringLiteral("SELECT DAT_CONFIRMACAO, DAT_FINAL_PERIODO, DAT_VALIDACAO FROM IMP_INV "
                                             "ORDER BY rowid DESC LIMIT 1"));
        if (!q.next())
            throw Error(QStringLiteral("Não há inventário importado a gravar."));
        confirmacao = dataDe(q.value(0));
        final = dataDe(q.value(1));
        validacao = dataDe(q.value(2));
    }
    const QVector<LoteEncenado> lotes = lotesEncenados(db);
    // Checked again: the staging may be an earlier one, written again, on a later day.
    if (QString m = confereDatas(confirmacao, validacao, final); !m.isEmpty())
        throw Error(m);
    if (QString m = confereLotes(lotes); !m.isEmpty())
        throw Error(m);
    // ANVISA's last validated period ends on the final date, else on the last validated file's date.
    if (final.isValid())
        validacao = final;
    // Without a confirmation there is no accepted inventory transmission, so the inventory stays open.
    const QDateTime inventario =
        confirmacao.isValid() && validacao.isValid() ? QDateTime(validacao, QTime(0, 0)) : QDateTime();

    QStringList duplicados;
    const TEstabelecimento anterior = Estabelecimento;
    try {
        Transaction tx(db);
        db.exec(QStringLiteral("DELETE FROM INVENTARIO"));
        if (confirmacao.isValid())
            db.exec(QStringLiteral("DELETE FROM TRANSMISSAO WHERE date(DAT_FIM_PERIODO) <= ?"), {confirmacao});

        const QHash<QString, ProdutoExistente> existentes = produtosPorRegistro(db);
        QHash<QString, int> produtos; // staged registration -> product
        struct Linha
        {
            qint64 seq;
            QString lote;
        };
        QHash<QPair<int, QString>, Linha> linhas; // product and batch key -> INVENTARIO row
        const QVariant inclusao = inventario.isValid() ? inventario : agora;
        int posicao = 0;
        for (const LoteEncenado &l : lotes) {
            int produto = produtos.value(l.registro);
            if (produto == 0) {
                const QString registro = FormataRegistroMS(l.registro);
                produto = existentes.value(registro).seq;
                if (produto > 0) {
                    db.run(QStringLiteral("UPDATE PRODUTO SET DES_PRODUTO = ?, DES_APRESENTACAO = ?, "
                                          "SIT_CANCELADO = 'N', SIT_ANVISA = 'S' WHERE SEQ_PRODUTO = ?"),
                           {l.nome, l.apresentacao, produto});
                } else {
                    produto = int(db.insert(QStringLiteral("INSERT INTO PRODUTO (NUM_REG_MIN_SAUDE, DES_PRODUTO, "
                                                           "DES_APRESENTACAO, SIT_CANCELADO, DAT_INCLUSAO, SIT_ANVISA) "
                                                           "VALUES (?, ?, ?, 'N', ?, 'S')"),
                                            {registro, l.nome, l.apresentacao, agora}));
                }
                if (const int unidade = unidades.value(l.registro); unidade > 0)
                    db.run(QStringLiteral("UPDATE PRODUTO SET COD_UNIDADE_MEDIDA = ? WHERE SEQ_PRODUTO = ?"),
                           {unidade, produto});
                produtos.insert(l.registro, produto);
            }

            // Batches that differ only in letter case or accents, or in the blanks the gate trims, are
            // one batch of the books, kept as the ledger keeps it: grouped by the text written.
            const QString lote = G::verificaLote(l.lote).texto;
            const auto chave = qMakePair(produto, ledger::batchKey(lote));
            if (const auto existente = linhas.constFind(chave); existente != linhas.constEnd()) {
                db.run(QStringLiteral("UPDATE INVENTARIO SET QTD_PRODUTO = QTD_PRODUTO + ? WHERE SEQ_INVENTARIO = ?"),
                       {l.quantidade, existente->seq});
                duplicados << msgDuplicidade(l.nome + u' ' + l.apresentacao, invisivel::mostra(l.lote),
                                             invisivel::mostra(existente->lote));
            } else {
                const qint64 seq = db.insert(QStringLiteral("INSERT INTO INVENTARIO (DAT_INCLUSAO, SEQ_PRODUTO, "
                                                            "NUM_LOTE, QTD_PRODUTO, SIT_IMPORTADO) "
                                                            "VALUES (?, ?, ?, ?, 'S')"),
                                             {inclusao, produto, lote, l.quantidade});
                linhas.insert(chave, {seq, l.lote});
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
            // transmission row is written (it starts within them); the inventory date is never after
            // today, so no later movement goes.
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
    Sistema.DadosAlterados = true;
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
