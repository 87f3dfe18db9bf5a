/*
 * Reads a JSON file of sales into plain texts, judges each sale against the database's tables and
 * the import gate, and writes the accepted ones as SPV notes in one transaction. leArquivo and
 * leJson check the structure, using a second, strict SAX reader to find members written twice and
 * whole-number ids as written. importa registers the file in IMP_JSON and builds the tables and
 * look-ups once. For each sale it skips one already imported, validates it with validaSaida and
 * writes it with gravaVenda in a unit of its own. The look-ups share one cache across sales, and
 * fimVenda must follow every sale. The run's log goes to IMP_JSON and, when anything was logged,
 * to a file that julgaLog and historico later judge and list.
 */
#include "stock/ImportacaoJson.h"

#include "frame/Funcoes.h"
#include "frame/global.h"
#include "platform/Clock.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/text/JsonLimitado.h"
#include "stock/Estoque.h"
#include "stock/ImportGate.h"
#include "stock/LedgerDates.h"
#include "stock/RegrasVenda.h"
#include "stock/StockUnitOfWork.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlQuery>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

namespace importjson {

// The key is given as the code names it, for example "dataHoraProcessamento" or "saidas".
QString MsgChaveInvalida(const QString &chave)
{
    return QStringLiteral("-chave ") + chave + QStringLiteral(" inválida ou inexistente.");
}

QString MsgChaveRepetida(const QString &chave)
{
    return QStringLiteral("-chave ") + chave + QStringLiteral(" repetida: o valor não é confiável.");
}

// Returns -1 when the trimmed text is not all digits or does not fit a qint64. "  42 " gives 42;
// "1.5", "-1" and an empty text give -1; twenty nines give -1 because the conversion fails.
qint64 idDaVenda(const QString &texto)
{
    static const QRegularExpression digitos(QStringLiteral("^[0-9]+$"));
    const QString t = texto.trimmed();
    if (!digitos.match(t).hasMatch())
        return -1;
    // Leading zeros name the same sale: "0000000000000000001" is sale 1, as it is stored.
    qsizetype zeros = 0;
    // The last character is never skipped, so "000" keeps "0" and is sale 0 rather than an empty
    // number.
    while (zeros < t.size() - 1 && t.at(zeros) == u'0')
        ++zeros;
    bool ok = false;
    const qint64 id = QStringView(t).mid(zeros).toLongLong(&ok);
    return ok ? id : -1;
}

namespace {

// ---- Reading -----------------------------------------------------------------------------------

// Reads the file's values and remembers, in reading order, the required keys it could not read.
class Leitor
{
public:
    // The error list belongs to the caller and must outlive the reader. In leJson it is first the
    // header's list, then each sale's errosChave.
    explicit Leitor(QStringList &erros) : m_erros(erros) {}

    // A batch keeps its control characters (only blanks are trimmed), so that the gate refuses it as
    // every import does; in any other text they become blanks.
    // `comoEscrito`: a number's text as the file writes it, when the caller holds it.
    Valor le(const QJsonValue &pai, const char *chave, bool obrigatorio = false, bool lote = false,
             const QString &comoEscrito = {})
    {
        // A missing key or a null gives an empty text without failing. Only a parent that is not
        // an object, or a value that is itself an object or an array, fails. A failed required key
        // adds MsgChaveInvalida, in the order of the calls.
        Valor v;
        if (!pai.isObject()) {
            v.falhou = true;
        } else {
            const QJsonValue x = pai.toObject().value(QLatin1String(chave));
            // A double's text is the strict reader's digits when the caller gives them, so an id
            // past 2^53 is not rounded; otherwise numero formats the double.
            if (x.isString())
                v.texto = lote ? x.toString().trimmed() : trimBlanks(importgate::semControles(x.toString()));
            else if (x.isDouble())
                v.texto = comoEscrito.isEmpty() ? numero(x.toDouble()) : comoEscrito;
            else if (x.isBool())
                v.texto = x.toBool() ? QStringLiteral("true") : QStringLiteral("false");
            else if (x.isObject() || x.isArray())
                v.falhou = true;
        }
        if (v.falhou && obrigatorio)
            m_erros << MsgChaveInvalida(QLatin1String(chave));
        return v;
    }

    PessoaJson pessoa(const QJsonValue &pai, const char *chave)
    {
        PessoaJson p;
        // A person that is absent or not an object comes back with existe false and none of its
        // keys read, so its required address keys give no errors.
        const QJsonValue o = pai.isObject() ? pai.toObject().value(QLatin1String(chave)) : QJsonValue();
        p.existe = o.isObject();
        if (!p.existe)
            return p;
        p.nome = le(o, "nome");
        p.numeroDocumento = le(o, "numeroDocumento");
        p.tipoDocumento = le(o, "tipoDocumento");
        p.siglaOrgaoExpedidor = le(o, "siglaOrgaoExpedidor");
        p.siglaEstadoOrgaoExpedidor = le(o, "siglaEstadoOrgaoExpedidor");
        // The address keys are spelled with capitals as the file writes them. They are required
        // only once the person object exists.
        p.logradouro = le(o, "Logradouro", true);
        p.numero = le(o, "Numero", true);
        p.bairro = le(o, "Bairro", true);
        p.uf = le(o, "UF", true);
        p.cidade = le(o, "Cidade", true);
        p.numeroIbge = le(o, "NumeroIBGE", true);
        p.cep = le(o, "CEP", true);
        p.telefone = le(o, "Telefone", true);
        return p;
    }

    // A whole number is written without a fraction; others as the shortest exact text.
    static QString numero(double d)
    {
        // Below 1e15 every whole double is exact and fits a qint64, so 7.0 gives "7". 1.5 gives
        // "1.5", and 1e20 gives "1e+20".
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }

private:
    QStringList &m_erros;
};

// Why the strict reader stopped, in the words of jsonlimitado::motivo.
QString motivoSax(const nlohmann::detail::exception &e)
{
    // The reader's own words, without the text it last read (which comes from the file).
    std::string texto = e.what();
    // The reader's message ends with what it last read from the file; cutting at "; last read"
    // keeps that text out of the refusal. When the marker is absent, find gives npos and the whole
    // message is kept.
    texto = texto.substr(0, texto.find("; last read"));
    const auto tem = [&texto](const char *trecho) { return texto.find(trecho) != std::string::npos; };
    // The tests run in this order, so a message naming both a control character and a number is
    // reported as the control character.
    if (tem("control character"))
        return QStringLiteral("caractere de controle dentro de um texto");
    if (tem("surrogate") || tem("\\u"))
        return QStringLiteral("sequência de escape inválida");
    if (tem("UTF-8"))
        return QStringLiteral("texto com UTF-8 inválido");
    if (tem("number"))
        return QStringLiteral("número inválido");
    return QStringLiteral("erro de sintaxe");
}

// Finds the members written twice in one object, which a JSON reader silently keeps once (the last):
// a sale whose "fornecida" is given as 1 and then 25 would sell 25. Records, per sale of "saidas",
// the first repeated member's name; a repetition outside the sales goes to `fora`.
class Repetidos : public nlohmann::json_sax<nlohmann::json>
{
public:
    // Keyed by position in "saidas", counting every element, which is the same count leJson makes,
    // so its index finds the sale.
    QHash<int, QString> porVenda;
    // Only the first repetition outside the sales is kept; one is enough to refuse the file.
    QString fora;
    // The ids written as whole numbers, as written: the document reader holds a number as a double,
    // which takes 9007199254740993 for 9007199254740992. Per sale; and per sale and item.
    QHash<int, QString> idVenda;
    QHash<QPair<int, int>, QString> idItem;

    // Every scalar, whatever its kind, takes the next place when it sits in an array, so sale and
    // item positions count scalars too.
    bool null() override { return valor(); }
    bool boolean(bool) override { return valor(); }
    // nlohmann hands integers over as int64 or uint64, so QString::number gives the exact digits,
    // such as 9007199254740993.
    bool number_integer(number_integer_t n) override { return inteiro(QString::number(n)); }
    bool number_unsigned(number_unsigned_t n) override { return inteiro(QString::number(n)); }
    // A number with a fraction or an exponent is read as before ("7.0" is sale 7, "1.5" no sale).
    bool number_float(number_float_t, const string_t &) override { return valor(); }
    bool string(string_t &) override { return valor(); }
    bool binary(binary_t &) override { return valor(); }
    // The new container first takes its place in the parent array, then gets a level of its own.
    bool start_object(std::size_t) override
    {
        entra(true);
        return true;
    }
    bool end_object() override { return sai(); }
    bool start_array(std::size_t) override
    {
        entra(false);
        return true;
    }
    bool end_array() override { return sai(); }
    bool key(string_t &k) override
    {
        // The key belongs to the innermost open object. chaves is kept per object, so "id" in a
        // sale and "id" in each of its items never clash.
        Nivel &n = m_pilha.back();
        n.chave = k;
        if (!n.chaves.insert(k).second) {
            const QString nome = QString::fromStdString(k);
            // A repetition anywhere inside a sale belongs to that sale, including inside its
            // people, patient or items.
            if (m_venda >= 0) {
                if (!porVenda.contains(m_venda))
                    porVenda.insert(m_venda, nome);
            } else if (fora.isEmpty()) {
                fora = nome;
            }
        }
        return true;
    }
    // The first thing this reader refuses (that the document reader may have taken): the byte
    // after which it stopped and why.
    bool parse_error(std::size_t posicao, const std::string &, const nlohmann::detail::exception &e) override
    {
        // Returning false stops the parse and makes sax_parse return false. leJson subtracts one
        // from posicao to get the 0-based offset falhaSintaxe takes.
        falhaEm = posicao;
        motivo = motivoSax(e);
        return false;
    }
    std::size_t falhaEm = 0;
    QString motivo;

private:
    // One level per open object or array. An object keeps the keys seen so far and its current
    // member; an array keeps its current element's index, -1 before the first.
    struct Nivel
    {
        bool objeto = false;
        std::set<std::string> chaves;
        std::string chave; // objects: the member being read
        int indice = -1;   // arrays: the element being read
    };
    std::vector<Nivel> m_pilha;
    // A sale's position; it stays -1 at the root and inside "header".
    int m_venda = -1; // the sale being read, -1 outside "saidas"

    // A value (or a container starting) takes the next place of an array.
    void avanca()
    {
        // Members of an object take no place; only elements of an array advance.
        if (m_pilha.empty() || m_pilha.back().objeto)
            return;
        Nivel &n = m_pilha.back();
        // At depth two the open array is the root's "saidas", so its element index is the sale's.
        // An array inside a sale, such as "itens", sits deeper and does not move m_venda.
        ++n.indice;
        // "saidas" of the root object holds the sales.
        if (m_pilha.size() == 2 && m_pilha[0].objeto && m_pilha[0].chave == "saidas")
            m_venda = n.indice;
    }
    bool valor()
    {
        avanca();
        return true;
    }
    // A whole number: a sale's "id" (root, "saidas", the sale) or an item's ("itens", the item) is kept as written.
    bool inteiro(const QString &texto)
    {
        const auto eId = [this](std::size_t nivel) {
            // True when the innermost open container is at level nivel, is an object, and is
            // reading its member "id".
            return m_pilha.size() == nivel + 1 && m_pilha[nivel].objeto && m_pilha[nivel].chave == "id";
        };
        // Level 2 is a sale object, so this is the sale's own "id". Level 4, under "itens" with
        // level 3 an array, is an item object's "id", keyed by the item's index in that array.
        if (m_venda >= 0 && eId(2))
            idVenda.insert(m_venda, texto);
        else if (m_venda >= 0 && eId(4) && m_pilha[2].chave == "itens" && !m_pilha[3].objeto)
            idItem.insert({m_venda, m_pilha[3].indice}, texto);
        // The top level here is an object, so valor advances nothing and only returns true.
        return valor();
    }
    void entra(bool objeto)
    {
        avanca();
        m_pilha.push_back({objeto, {}, {}, -1});
    }
    bool sai()
    {
        m_pilha.pop_back();
        // At the root no sale is open. Between two sales m_venda keeps the last one until the next
        // element advances it; an array holds no keys, so nothing is recorded meanwhile.
        if (m_pilha.size() <= 1)
            m_venda = -1;
        return true;
    }
};

Error falhaLeitura(const QString &motivo) { return Error(MsgProblemasLeitura + motivo); }

// "name, linha L, coluna C: reason" for the byte at `offset` (0-based) of the file.
Error falhaSintaxe(const QByteArray &conteudo, qsizetype offset, const QString &nomeArquivo, const QString &motivo)
{
    const QByteArray antes = conteudo.left(qMax<qsizetype>(0, offset));
    const int linha = int(antes.count('\n')) + 1;
    const int coluna = int(antes.size() - (antes.lastIndexOf('\n') + 1)) + 1;
    return falhaLeitura(nomeArquivo + QStringLiteral(", linha ") + QString::number(linha) + QStringLiteral(", coluna ")
                        + QString::number(coluna) + QStringLiteral(": ") + motivo);
}

} // namespace

QDateTime converteDataHora(const QString &texto)
{
    // parseDateTime is tried first. Only a bare date, with a four-digit year and a one- or
    // two-digit month and day, gets a second try through FormataDataDMA. Anything else, or an
    // empty conversion, gives an invalid QDateTime.
    const QDateTime d = parseDateTime(texto);
    if (d.isValid())
        return d;
    static const QRegularExpression iso(QStringLiteral(R"(^\d{4}-\d{1,2}-\d{1,2}$)"));
    if (!iso.match(trimBlanks(texto)).hasMatch())
        return {};
    const QString dma = FormataDataDMA(texto);
    return dma.isEmpty() ? QDateTime() : parseDateTime(dma);
}

ArquivoJson leJson(const QByteArray &conteudo, const QString &nomeArquivo, const QString &cnpjEstabelecimento)
{
    // Bounded before any reader builds it: a month of sales of tens of values each, far under this.
    if (const QString m = jsonlimitado::verifica(conteudo, {2000000, 32}); !m.isEmpty())
        throw falhaLeitura(nomeArquivo + QStringLiteral(": ") + m + u'.');
    // Qt's reader builds the document that every value is taken from; its offset is already
    // 0-based.
    QJsonParseError erro;
    const QJsonDocument doc = QJsonDocument::fromJson(conteudo, &erro);
    if (erro.error != QJsonParseError::NoError)
        throw falhaSintaxe(conteudo, erro.offset, nomeArquivo, jsonlimitado::motivo(erro.error));
    // The repeated members are found by a second reader, stricter than the first (a raw tab inside a
    // text, a lone surrogate): a file it cannot read to its end is refused, or a member written
    // twice after such a text would pass unseen.
    Repetidos repetidos;
    // The strict pass runs even when Qt read the file. The position it reports is one past the
    // failing byte.
    if (!nlohmann::json::sax_parse(conteudo.constData(), conteudo.constData() + conteudo.size(), &repetidos))
        throw falhaSintaxe(conteudo, qsizetype(repetidos.falhaEm) - 1, nomeArquivo, repetidos.motivo);
    // A repetition outside the sales refuses the whole file. One inside a sale refuses only that
    // sale, further down.
    if (!repetidos.fora.isEmpty())
        throw falhaLeitura(MsgChaveRepetida(repetidos.fora));
    // A root that is not an object leaves header null, so both header keys are reported as invalid
    // and reading stops there.
    const QJsonValue raiz = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue();
    QStringList erros;
    Leitor leitor(erros);
    const QJsonValue header = raiz.isObject() ? raiz.toObject().value(QLatin1String("header")) : QJsonValue();
    ArquivoJson a;
    a.cnpj = leitor.le(header, "cnpj", true).texto;
    a.dataHora = leitor.le(header, "dataHoraProcessamento", true).texto;
    // Header errors stop the read before "saidas", the CNPJ or the date are looked at.
    if (!erros.isEmpty())
        throw falhaLeitura(erros.join(QLatin1Char('\n')));
    const QJsonValue saidas = raiz.toObject().value(QLatin1String("saidas"));
    if (!saidas.isArray())
        throw falhaLeitura(MsgChaveInvalida(QStringLiteral("saidas")));
    // The CNPJ is compared only once the structure holds, with normalizeCpfCnpj on both sides.
    if (normalizeCpfCnpj(a.cnpj) != normalizeCpfCnpj(cnpjEstabelecimento))
        throw Error(MsgOutroCnpj);
    a.dataArquivo = converteDataHora(a.dataHora);
    if (!a.dataArquivo.isValid())
        throw falhaLeitura(MsgChaveInvalida(QStringLiteral("dataHoraProcessamento")) + QStringLiteral(" (") + a.dataHora
                           + QStringLiteral(")"));

    // Every element counts, objects or not, as Repetidos counts them. So indice is the same
    // position that keyed porVenda and idVenda.
    int indice = 0;
    for (const QJsonValue s : saidas.toArray()) {
        SaidaJson v;
        Leitor l(v.errosChave);
        const int venda = indice++;
        if (const auto r = repetidos.porVenda.constFind(venda); r != repetidos.porVenda.cend())
            v.errosChave << MsgChaveRepetida(r.value());
        // For a sale that is not an object, every le on it fails, and the required id reports
        // MsgChaveInvalida.
        v.existe = s.isObject();
        v.id = l.le(s, "id", true, false, repetidos.idVenda.value(venda));
        v.tipoReceituario = l.le(s, "tipoReceituario");
        v.numeroNotificacao = l.le(s, "numeroNotificacao");
        v.dataPrescricao = l.le(s, "dataPrescricao");
        v.dataVenda = l.le(s, "dataVenda");
        v.tipoUso = l.le(s, "tipoUso");
        v.prescritor = l.pessoa(s, "prescritor");
        v.comprador = l.pessoa(s, "comprador");
        const QJsonValue p = s.isObject() ? s.toObject().value(QLatin1String("paciente")) : QJsonValue();
        v.paciente.existe = p.isObject();
        if (v.paciente.existe) {
            v.paciente.nome = l.le(p, "nome");
            v.paciente.idade = l.le(p, "idade", true);
            v.paciente.anoMes = l.le(p, "anoMes", true);
            v.paciente.sexo = l.le(p, "sexo", true);
            v.paciente.cid = l.le(p, "cid");
        }
        // When "itens" is missing or not an array, toArray gives an empty list, and validaSaida
        // reports a sale without items.
        const QJsonValue itens = s.isObject() ? s.toObject().value(QLatin1String("itens")) : QJsonValue();
        int item = 0;
        for (const QJsonValue i : itens.toArray()) {
            ItemJson it;
            it.existe = i.isObject();
            // item counts every element, as the strict reader's index does, so the idItem key
            // still matches after a non-object element.
            it.id = l.le(i, "id", true, false, repetidos.idItem.value({venda, item++}));
            it.codigoBarras = l.le(i, "codigoBarras", true);
            it.numeroRegistro = l.le(i, "numeroRegistro", true);
            it.numeroLote = l.le(i, "numeroLote", true, true);
            // A missing "quantidade" object makes both required quantities fail.
            const QJsonValue q = i.isObject() ? i.toObject().value(QLatin1String("quantidade")) : QJsonValue();
            it.receita = l.le(q, "receita", true);
            it.fornecida = l.le(q, "fornecida", true);
            it.usoProlongado = l.le(i, "usoProlongado");
            v.itens << it;
        }
        a.saidas << v;
    }
    return a;
}

ArquivoJson leArquivo(const QString &caminho, const QString &cnpjEstabelecimento)
{
    QFile f(caminho);
    // Open and read failures are reported with the path and Qt's error text.
    if (!f.open(QIODevice::ReadOnly))
        throw falhaLeitura(caminho + QStringLiteral(": ") + f.errorString());
    const QByteArray conteudo = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw falhaLeitura(caminho + QStringLiteral(": ") + f.errorString());
    // The full path is the name the syntax messages show.
    return leJson(conteudo, caminho, cnpjEstabelecimento);
}

// ---- Validation --------------------------------------------------------------------------------

Tabelas leTabelas(Database &db)
{
    // Codes are loaded once per run. Texts are trimmed and passed through Database::fold, and
    // every look-up in the validation folds its key the same way.
    Tabelas t;
    QSqlQuery q = db.exec(QStringLiteral("SELECT SEQ_TIPO_RECEITUARIO FROM TIPO_RECEITUARIO"));
    while (q.next())
        t.tiposReceituario.insert(q.value(0).toInt());
    q = db.exec(QStringLiteral("SELECT SEQ_TIPO_USO_PRODUTO FROM TIPO_USO_PRODUTO"));
    while (q.next())
        t.tiposUso.insert(q.value(0).toInt());
    q = db.exec(QStringLiteral("SELECT SIG_UF, COD_UF FROM UF"));
    while (q.next())
        t.ufs.insert(Database::fold(q.value(0).toString().trimmed()), q.value(1).toInt());
    q = db.exec(QStringLiteral("SELECT DES_TIPO_DOCUMENTO, SEQ_TIPO_DOCUMENTO FROM TIPO_DOCUMENTO"));
    while (q.next())
        t.tiposDocumento.insert(Database::fold(q.value(0).toString().trimmed()), q.value(1).toInt());
    q = db.exec(QStringLiteral("SELECT SIG_ORGAO_EMISSOR FROM ORGAO_EXPEDITOR"));
    while (q.next())
        t.orgaos.insert(Database::fold(q.value(0).toString().trimmed()));
    q = db.exec(QStringLiteral("SELECT COD_CID FROM CID10"));
    while (q.next())
        t.cids.insert(Database::fold(q.value(0).toString().trimmed()));
    // A size of 0 (no declared size, or no such column) means textoColuna applies no limit.
    importgate::TamanhoColunas tamanho(db);
    t.tamNome = tamanho(QStringLiteral("PESSOA"), QStringLiteral("NOM_PESSOA"));
    t.tamDocumento = tamanho(QStringLiteral("PESSOA"), QStringLiteral("NUM_DOCUMENTO"));
    t.tamPaciente = tamanho(QStringLiteral("NOTA_FISCAL"), QStringLiteral("NOM_PACIENTE"));
    return t;
}

namespace {

bool temSinais(const QString &s) { return s.contains(u'<') || s.contains(u'>'); }

QString ouEmBranco(const QString &s) { return s.isEmpty() ? QStringLiteral("em branco") : s; }

QString dma(const QDate &d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

// A quantity as the import gate reads it: a whole number from 1 to 999,999 ("2" or "2.0"); 0 when it
// is not one.
int quantidade(const QString &texto)
{
    // 0 stands for refused, since the movement range never accepts 0. The gate's value fits an int
    // because it is at most 999,999.
    const importgate::Quantidade q = importgate::leQuantidade(texto);
    return q.aceita() ? int(q.valor) : 0;
}

// The person's checks; with none failing, its NUM_PESSOA through the look-up. 0 when it failed.
qint64 validaPessoa(const PessoaJson &p, const QString &categoria, int uso, const Tabelas &t, const Busca &busca,
                    QStringList &erros)
{
    // Only "MED" is labelled Prescritor; any other category is Comprador.
    const QString rotulo =
        categoria == QLatin1String("MED") ? QStringLiteral("Prescritor") : QStringLiteral("Comprador");
    const QString nome = p.nome.texto.toUpper();
    if (nome.isEmpty()) {
        erros << QStringLiteral("Nome do ") + rotulo + QStringLiteral(" não informado");
        return 0;
    }
    // The list already holds the sale's earlier messages, so this count shows whether this person
    // added any.
    const int antes = int(erros.size());
    const QString quem = rotulo + u' ' + nome;
    // Most checks return at once. The checks for "<" and ">" and the CRMV rule only add a message,
    // and the count compared at the end keeps these from reaching the look-up.
    if (const importgate::Texto c = importgate::textoColuna(nome, t.tamNome, importgate::Excesso::Recusa,
                                                            QStringLiteral("O nome do ") + rotulo);
        !c.aceito()) {
        erros << c.recusa;
        return 0;
    }
    if (temSinais(nome))
        erros << quem + QStringLiteral(" possui caractere inválido no nome!");
    const QString documento = p.numeroDocumento.texto.toUpper();
    if (documento.isEmpty()) {
        erros << quem + QStringLiteral(", número do documento não informado");
        return 0;
    }
    if (temSinais(documento))
        erros << quem + QStringLiteral(", o documento ") + documento + QStringLiteral(" possui caractere inválido!");
    if (const importgate::Texto c = importgate::textoColuna(documento, t.tamDocumento, importgate::Excesso::Recusa,
                                                            quem + QStringLiteral(", o documento"));
        !c.aceito()) {
        erros << c.recusa;
        return 0;
    }
    const QString tipoDoc = p.tipoDocumento.texto.toUpper();
    if (tipoDoc.isEmpty()) {
        erros << quem + QStringLiteral(", o tipo do documento não foi informado.");
        return 0;
    }
    // Type, issuer and state are found by their folded text in the tables from leTabelas. The
    // type's and state's codes go to the person.
    const auto tipo = t.tiposDocumento.constFind(Database::fold(tipoDoc));
    if (tipo == t.tiposDocumento.cend()) {
        erros << quem + QStringLiteral(", o tipo do documento ") + tipoDoc + QStringLiteral(" não cadastrado.");
        return 0;
    }
    const QString sigla = p.siglaOrgaoExpedidor.texto.toUpper();
    if (sigla.isEmpty()) {
        erros << rotulo + QStringLiteral(", a sigla do expedidor não informada.");
        return 0;
    }
    if (!t.orgaos.contains(Database::fold(sigla))) {
        erros << quem + QStringLiteral(", a sigla do expedidor ") + sigla + QStringLiteral(" não cadastrada.");
        return 0;
    }
    // A prescriber with uso 2 must have exactly "CRMV" as issuer.
    if (categoria == QLatin1String("MED") && uso == 2 && sigla != QLatin1String("CRMV"))
        erros << QStringLiteral("Prescritor NÃO pertence ao CRMV.");
    if (temSinais(sigla)) {
        erros << quem + QStringLiteral(", a sigla do órgão expedidor ") + sigla
                     + QStringLiteral(" possui caractere inválido.");
        return 0;
    }
    const QString estado = p.siglaEstadoOrgaoExpedidor.texto.toUpper();
    if (estado.isEmpty()) {
        erros << quem + QStringLiteral(", a sigla do Estado do órgão expedidor não informada.");
        return 0;
    }
    const auto uf = t.ufs.constFind(Database::fold(estado));
    if (uf == t.ufs.cend()) {
        erros << quem + QStringLiteral(", o Estado ") + estado + QStringLiteral(" não cadastrado!");
        return 0;
    }
    Pessoa pessoa;
    pessoa.categoria = categoria;
    pessoa.nome = nome;
    pessoa.documento = documento;
    pessoa.sigla = sigla;
    pessoa.codUf = uf.value();
    pessoa.seqTipoDocumento = tipo.value();
    // Only a buyer carries an address. Its state is checked only when given. The city, IBGE code,
    // CEP and phone go to the look-up, which resolves the municipality.
    if (categoria == QLatin1String("CLI")) {
        pessoa.ufEndereco = p.uf.texto.toUpper();
        if (!pessoa.ufEndereco.isEmpty() && !t.ufs.contains(Database::fold(pessoa.ufEndereco))) {
            erros << quem + QStringLiteral(", o Estado ") + pessoa.ufEndereco + QStringLiteral(" não cadastrado!");
            return 0;
        }
        pessoa.cidade = p.cidade.texto;
        pessoa.ibge = SomenteNumeros(p.numeroIbge.texto);
        pessoa.logradouro = p.logradouro.texto.toUpper();
        pessoa.numero = p.numero.texto;
        pessoa.bairro = p.bairro.texto;
        pessoa.cep = SomenteNumeros(p.cep.texto);
        pessoa.telefone = FormataTelefone(p.telefone.texto);
    }
    // A person with any message is never looked up, so no row is written for it.
    if (erros.size() != antes)
        return 0;
    QString erro;
    // The look-up may insert rows. Its error text is appended to the label and name.
    const qint64 num = busca.pessoa(pessoa, erro);
    if (!erro.isEmpty())
        erros << quem + erro;
    return num;
}

void validaPaciente(const PacienteJson &p, int tipo, const Tabelas &t, Venda &venda, QStringList &erros)
{
    // An empty name is an error only for an antimicrobial prescription; otherwise the patient is
    // skipped and venda's patient fields stay as they were.
    const QString nome = p.nome.texto;
    if (nome.isEmpty()) {
        if (tipo == venda::TipoAntimicrobiano)
            erros << QStringLiteral("Nome do paciente não informado.");
        return;
    }
    // From here each check adds its message and goes on, so a sale lists every problem of its
    // patient. Only an age with no digits stops.
    if (temSinais(nome))
        erros << QStringLiteral("Nome do paciente  ") + nome + QStringLiteral(" possui caractere inválido.");
    if (const importgate::Texto c = importgate::textoColuna(nome, t.tamPaciente, importgate::Excesso::Recusa,
                                                            QStringLiteral("O nome do paciente"));
        !c.aceito())
        erros << c.recusa;
    const QString idade = p.idade.texto;
    if (SomenteNumeros(idade).isEmpty()) {
        erros << QStringLiteral("Idade do paciente ") + nome + QStringLiteral(" não informada.");
        return;
    }
    bool ok = false;
    // "12a" has digits and passes the check above, but toInt fails and the age is reported
    // invalid; "0" is invalid too.
    const int anos = idade.toInt(&ok);
    if (!ok || anos <= 0)
        erros << QStringLiteral("Idade ( ") + idade + QStringLiteral(" ) do paciente ") + nome
                     + QStringLiteral(" inválida.");
    const QString anoMes = p.anoMes.texto.toUpper();
    const QString sobreIdade =
        QStringLiteral("Ano/Mês referente a idade ( ") + idade + QStringLiteral(" ) do paciente ") + nome;
    if (anoMes.isEmpty())
        erros << sobreIdade + QStringLiteral(" não foi informado.");
    // "A" is years (1) and "M" is months (2); anything else is 0 and reported. The 120 limit
    // applies only to years.
    const int unidade = anoMes == QLatin1String("A") ? 1 : anoMes == QLatin1String("M") ? 2 : 0;
    if (unidade == 0)
        erros << sobreIdade + QStringLiteral(" está incorreto.");
    if (unidade == 1 && anos > 120)
        erros << QStringLiteral("Idade ( ") + idade + QStringLiteral(" anos ) do paciente ") + nome
                     + QStringLiteral(" está inválida.");
    const QString sexo = p.sexo.texto.toUpper();
    if (sexo.isEmpty())
        erros << QStringLiteral("Sexo do paciente ") + nome + QStringLiteral(" não foi informado.");
    const int codSexo = sexo == QLatin1String("M") ? 1 : sexo == QLatin1String("F") ? 2 : 0;
    if (codSexo == 0)
        erros << QStringLiteral("Sexo ( ") + p.sexo.texto + QStringLiteral(" ) do paciente ") + nome
                     + QStringLiteral(" está incorreto.");
    const QString cid = p.cid.texto.toUpper();
    if (!cid.isEmpty() && !t.cids.contains(Database::fold(cid)))
        erros << QStringLiteral("Código CID ( ") + p.cid.texto + QStringLiteral(" ) do paciente ") + nome
                     + QStringLiteral(" não encontrado.");
    // The patient counts only with a positive age and a known sex; the unit and the CID do not
    // enter this flag. The fields are filled even when messages were added.
    venda.temPaciente = ok && anos > 0 && codSexo != 0;
    venda.nomePaciente = nome;
    venda.idade = anos;
    venda.unidadeIdade = unidade;
    venda.sexo = codSexo;
    venda.cid = cid;
}

void validaItens(const SaidaJson &s, int tipo, const Busca &busca, Venda &venda, QStringList &erros)
{
    // The dispensed quantities of a batch add up over the sale's items.
    QHash<QPair<int, QString>, int> pedidoPorLote;
    // With 5 in stock and two items of 3 and 4 from one batch, cobre is asked for 3 and then 7.
    // The second fails, and this set stops a third item of that batch from repeating the message.
    QSet<QPair<int, QString>> lotesSemEstoque;
    for (const ItemJson &i : s.itens) {
        const QString id = SomenteNumeros(i.id.texto);
        // "0" and "1.5" have digits but no positive id ("1.5" gives -1), so they are refused here.
        // An empty id is reported below.
        const qint64 idItem = idDaVenda(i.id.texto);
        if (!id.isEmpty() && idItem <= 0)
            erros << QStringLiteral("- Item id ") + i.id.texto + QStringLiteral(" inválido.");
        const QString registroDigitos = SomenteNumeros(i.numeroRegistro.texto);
        // The register is built from the digits alone; with none it stays empty and the item is
        // reported without a register.
        const QString registro = registroDigitos.isEmpty() ? QString() : FormataRegistroMS(registroDigitos);
        // The batch as written goes to the messages, as the ledger keeps it to the note.
        const QString lote = i.numeroLote.texto;
        const importgate::Lote gate = importgate::verificaLote(lote);
        const QString itemId = QStringLiteral("-Item id ") + id;
        // An empty batch gets the "não informado" message below instead of the gate's
        // MsgLoteVazio, so it is not reported twice.
        if (!lote.isEmpty() && !gate.aceito())
            erros << itemId + QStringLiteral(", ") + gate.recusa;
        if (id.isEmpty())
            erros << QStringLiteral("- Id do item não informado.");
        if (SomenteNumeros(i.codigoBarras.texto).isEmpty())
            erros << QStringLiteral("- Item id ") + id + QStringLiteral(", código de barras não informado.");
        if (registro.isEmpty())
            erros << itemId + QStringLiteral(", número registro MS ") + registro + QStringLiteral(" não informado.");
        if (lote.isEmpty())
            erros << itemId + QStringLiteral(", número lote ") + lote + QStringLiteral(" não informado.");
        // An empty quantity is reported as not given; a present one that the gate refuses is
        // reported as invalid.
        const int receita = quantidade(i.receita.texto);
        const int fornecida = quantidade(i.fornecida.texto);
        if (i.receita.texto.isEmpty())
            erros << itemId + QStringLiteral(", quantidade da receita não informada.");
        else if (receita == 0)
            erros << itemId + QStringLiteral(", quantidade da receita inválida.");
        if (i.fornecida.texto.isEmpty())
            erros << itemId + QStringLiteral(", quantidade da fornecida não informada.");
        else if (fornecida == 0)
            erros << itemId + QStringLiteral(", quantidade da fornecida inválida.");
        const QString usoProlongado = i.usoProlongado.texto.toUpper();
        if (tipo == venda::TipoAntimicrobiano && usoProlongado.isEmpty())
            erros << itemId
                         + QStringLiteral(", uso prolongado deve ser informado para Receita Antimicrobiano em 2 vias.");
        // Without a register there is no product to check or store, so the item is not added to
        // the sale.
        if (registro.isEmpty())
            continue;
        const std::optional<int> produto = busca.produto(registro);
        if (!produto) {
            erros << QStringLiteral("- Item id ") + id + QStringLiteral(", número registro ") + registro
                         + QStringLiteral(" não cadastrado.");
            continue;
        }
        // The stock check needs a positive quantity and an accepted batch. Batches equal under
        // ledger::batchKey add up as one.
        if (fornecida > 0 && gate.aceito()) {
            const QPair<int, QString> chave(*produto, ledger::batchKey(lote));
            const int pedido = (pedidoPorLote[chave] += fornecida);
            if (!lotesSemEstoque.contains(chave) && !busca.cobre(*produto, lote, pedido, venda.datNf)) {
                lotesSemEstoque.insert(chave);
                erros << itemId + QStringLiteral(", medicamento ") + registro + QStringLiteral("/lote ") + lote
                             + QStringLiteral(" estoque insuficiente. (")
                             + QString::number(busca.saldoAtual(*produto, lote)) + QStringLiteral(")");
            }
        }
        // Items are added even when the sale has messages, since the caller writes only a sale
        // with none. An accepted batch is stored in the gate's form.
        venda.itens << ItemNf{idItem, *produto, gate.aceito() ? gate.texto : lote, fornecida, receita, usoProlongado};
    }
}

} // namespace

Validacao validaSaida(const SaidaJson &s, const Tabelas &t, const Datas &datas, const Busca &busca)
{
    Validacao r;
    QStringList &erros = r.erros;
    Venda &v = r.venda;
    // The reader's key errors come first, in reading order.
    erros = s.errosChave;

    const QString id = SomenteNumeros(s.id.texto);
    if (id.isEmpty()) {
        erros << QStringLiteral("Id da movimentação não informado!");
    } else {
        // Only a whole number: "1.5" is not sale 15. Read as the already-imported check reads it.
        static const QRegularExpression soDigitos(QStringLiteral("^[0-9]+$"));
        // "1.5" fails the digit pattern and is reported here. An all-digit id too large for a
        // qint64 gives -1 and throws, and importa logs that as a structure error of the record.
        v.id = idDaVenda(s.id.texto);
        if (!soDigitos.match(s.id.texto).hasMatch())
            erros << QStringLiteral("Id da movimentação ( ") + s.id.texto + QStringLiteral(" ) inválido.");
        else if (v.id < 0)
            throw Error(QStringLiteral("Id da movimentação ( ") + id + QStringLiteral(" ) inválido."));
    }

    const QString tipoTexto = s.tipoReceituario.texto;
    const QString tipoDigitos = SomenteNumeros(tipoTexto);
    // Only the first nine digits are converted, so toInt cannot overflow, and a longer run is
    // still refused below. A text without digits gives 0.
    v.tipo = tipoDigitos.left(9).toInt();
    if (tipoTexto.isEmpty())
        erros << QStringLiteral("Tipo de receituário não informado!");
    else if (!t.tiposReceituario.contains(v.tipo) || tipoDigitos.size() > 9)
        erros << QStringLiteral("Tipo de receituário ") + tipoDigitos + QStringLiteral(" inválido!");

    v.numNf = s.numeroNotificacao.texto;
    const bool semDigitos = SomenteNumeros(v.numNf).isEmpty();
    // For tipo 2, 3 or 4 the notification number must hold a digit. For any tipo, a number given
    // with letters only is refused.
    if ((v.tipo == 2 || v.tipo == 3 || v.tipo == 4) && semDigitos)
        erros << QStringLiteral("O número da notificação não foi informado.");
    if (!v.numNf.isEmpty() && semDigitos)
        erros << QStringLiteral("O número da notificação ( ") + v.numNf
                     + QStringLiteral(" ) não pode conter apenas letras.");

    // An empty result from FormataDataDMA marks a date it could not read. The message then quotes
    // the text, or "em branco".
    const QString prescricao = FormataDataDMA(s.dataPrescricao.texto);
    if (prescricao.isEmpty())
        erros << QStringLiteral("Data da prescrição ( ") + ouEmBranco(s.dataPrescricao.texto)
                     + QStringLiteral(" ) inválida.");
    else
        v.datOperacao = QDate::fromString(prescricao, QStringLiteral("dd/MM/yyyy"));

    const QString vendaTexto = FormataDataDMA(s.dataVenda.texto);
    if (vendaTexto.isEmpty()) {
        erros << QStringLiteral("Data da venda ( ") + ouEmBranco(s.dataVenda.texto) + QStringLiteral(" ) inválida.");
    } else {
        v.datNf = QDate::fromString(vendaTexto, QStringLiteral("dd/MM/yyyy"));
        // Checked only when the prescription date was read. The 90-day limit, counted with daysTo,
        // applies only to antimicrobials.
        if (v.datOperacao.isValid() && v.datNf < v.datOperacao)
            erros << QStringLiteral("A Data da venda ( ") + vendaTexto
                         + QStringLiteral(" ) DEVE ser MAIOR ou IGUAL a da prescrição (") + s.dataPrescricao.texto
                         + QStringLiteral(" )");
        if (v.tipo == venda::TipoAntimicrobiano && v.datOperacao.isValid() && v.datOperacao.daysTo(v.datNf) > 90)
            erros << QStringLiteral("A data da venda ( ") + vendaTexto
                         + QStringLiteral(
                             " ) de antimicrobianos não pode ser maior que 90 dias da data da prescrição.");
        // The gate holds this rule too; the file's log words it for the sale as written.
        const QDate aceita = datas.referencia.ultimaTransmissaoAceita;
        // A date on or before the last accepted transmission gets this worded message and skips
        // the gate, so the sale is not refused twice for one rule.
        if (aceita.isValid() && v.datNf <= aceita) {
            erros << QStringLiteral("A data da venda ( ") + vendaTexto
                         + QStringLiteral(" ) deve ser maior que a data da última transmissão aceita pela Anvisa, ")
                         + dma(aceita);
        } else {
            // The import gate: the sale window's rules (nothing after today, nothing on or before the
            // inventory date) and the period look-up.
            const importgate::AvaliacaoData a =
                importgate::verificaDataMovimento(QStringLiteral("SPV"), v.datNf, datas, busca.periodo);
            if (!a.aceita())
                erros << a.recusa;
            // The question the windows ask, as one line: the sale goes in and the log says so.
            const qsizetype pergunta = a.aviso.indexOf(QStringLiteral("\n\r\n\rDeseja"));
            r.aviso = a.aviso.left(pergunta).replace(QStringLiteral("\n\r"), QStringLiteral(" ")).simplified();
        }
    }

    const QString usoDigitos = SomenteNumeros(s.tipoUso.texto);
    // Same rule as for the tipo: at most nine digits and a code from TIPO_USO_PRODUTO. An empty
    // text is refused too.
    v.uso = usoDigitos.left(9).toInt();
    if (usoDigitos.isEmpty() || usoDigitos.size() > 9 || !t.tiposUso.contains(v.uso))
        erros << QStringLiteral("Tipo do uso ( ") + ouEmBranco(s.tipoUso.texto) + QStringLiteral(" ) está inválido!");

    // The prescriber is always checked; 0 means it failed.
    v.prescritor = validaPessoa(s.prescritor, QStringLiteral("MED"), v.uso, t, busca, erros);

    const bool temComprador = s.comprador.existe && !s.comprador.nome.texto.isEmpty();
    const QString msgComprador = QStringLiteral("Nome do comprador deve ser informado!");
    // A buyer is required except for an antimicrobial sale that is not veterinary. When a buyer is
    // given, it is checked either way.
    if (!temComprador && (v.tipo != venda::TipoAntimicrobiano || v.uso == venda::UsoVeterinario))
        erros << msgComprador;
    if (temComprador)
        v.comprador = validaPessoa(s.comprador, QStringLiteral("CLI"), v.uso, t, busca, erros);

    // A veterinary sale has no patient to check.
    if (v.uso != venda::UsoVeterinario)
        validaPaciente(s.paciente, v.tipo, t, v, erros);

    if (s.itens.isEmpty())
        erros << QStringLiteral("Movimentação sem item.");
    else
        validaItens(s, v.tipo, busca, v, erros);
    return r;
}

// ---- Look-ups over the database ----------------------------------------------------------------

Busca buscaBanco(Database &db, const Tabelas &tabelas)
{
    // The lambdas hold db and tabelas by reference, so the Busca must not outlive either; importa
    // keeps all three in one scope.
    struct Cache
    {
        QHash<QString, std::optional<int>> produtos;
        QHash<QString, qint64> pessoas; // the match key -> NUM_PESSOA of a row the run can rely on
        QHash<QString, qint64> novas;   // rows added by the sale in progress: kept or dropped with it
    };
    // One cache, shared through the shared_ptr by every lambda and every copy of the Busca.
    auto cache = std::make_shared<Cache>();
    Busca b;
    // Misses are cached too, so an unknown register costs one query per run. When several products
    // share a register, the lowest SEQ_PRODUTO is taken.
    b.produto = [&db, cache](const QString &registro) -> std::optional<int> {
        const auto it = cache->produtos.constFind(registro);
        if (it != cache->produtos.cend())
            return it.value();
        QSqlQuery q = db.exec(QStringLiteral("SELECT SEQ_PRODUTO FROM PRODUTO WHERE NUM_REG_MIN_SAUDE = ? "
                                             "ORDER BY SEQ_PRODUTO LIMIT 1"),
                              {registro});
        const std::optional<int> r = q.next() ? std::optional<int>(q.value(0).toInt()) : std::nullopt;
        cache->produtos.insert(registro, r);
        return r;
    };
    b.cobre = [](int produto, const QString &lote, int qtd, const QDate &data) {
        // The sale's date is passed at midnight; an invalid date becomes a null QDateTime.
        return VerificaEstoque(produto, lote, qtd, 0, false,
                               data.isValid() ? QDateTime(data, QTime(0, 0)) : QDateTime());
    };
    b.saldoAtual = [](int produto, const QString &lote) {
        TProdutoEstoque m;
        m.SeqProduto = produto;
        m.NumLote = lote;
        return EstoqueAtual(m);
    };
    // Can write a new MUNICIPIO or PESSOA row, or update a client's address. importa validates
    // inside the sale's unit, so these writes belong to the sale.
    b.pessoa = [&db, &tabelas, cache](const Pessoa &p, QString &erro) -> qint64 {
        const QDateTime agora = Clock::now();
        QVariant municipio;
        const bool cliente = p.categoria == QLatin1String("CLI");
        // The client's city is found by IBGE code when that is numeric and exists. Otherwise it is
        // found by name within the state, or by name alone when no state was given. Failing both,
        // it is inserted with the IBGE code when a state, a name and a numeric code are all at
        // hand.
        if (cliente) {
            const QVariant codUf =
                p.ufEndereco.isEmpty() ? QVariant() : QVariant(tabelas.ufs.value(Database::fold(p.ufEndereco)));
            bool ibgeOk = false;
            const qint64 ibge = p.ibge.toLongLong(&ibgeOk);
            if (ibgeOk)
                municipio =
                    db.scalar(QStringLiteral("SELECT COD_MUNICIPIO FROM MUNICIPIO WHERE COD_MUNICIPIO = ?"), {ibge});
            if (municipio.isNull() && !p.cidade.isEmpty())
                municipio =
                    codUf.isNull()
                        ? db.scalar(
                            QStringLiteral("SELECT COD_MUNICIPIO FROM MUNICIPIO WHERE NOM_MUNICIPIO = ? LIMIT 1"),
                            {p.cidade})
                        : db.scalar(QStringLiteral("SELECT COD_MUNICIPIO FROM MUNICIPIO WHERE NOM_MUNICIPIO = ? "
                                                   "AND COD_UF = ? LIMIT 1"),
                                    {p.cidade, codUf});
            if (municipio.isNull() && !codUf.isNull() && !p.cidade.isEmpty() && ibgeOk) {
                db.run(QStringLiteral("INSERT INTO MUNICIPIO (COD_MUNICIPIO, COD_UF, NOM_MUNICIPIO) VALUES (?, ?, ?)"),
                       {ibge, codUf, p.cidade});
                municipio = ibge;
            }
            // Without a city the client is refused, and no PESSOA row is written for it.
            if (municipio.isNull()) {
                erro = QStringLiteral(", a Cidade ") + p.cidade + QStringLiteral(" não cadastrada!");
                return 0;
            }
        }
        // The fields are joined with U+001F, which Leitor turned into a blank inside every text.
        // So two different people never share a key.
        const QString chave = p.categoria + u'\x1f' + p.nome + u'\x1f' + p.documento + u'\x1f'
                              + QString::number(p.codUf) + u'\x1f' + p.sigla;
        // Rows kept by earlier sales are looked at first, then rows the current sale has added.
        qint64 num = cache->pessoas.value(chave, cache->novas.value(chave, 0));
        if (num == 0) {
            // "+" keeps SQLite from walking the whole category in NUM_PESSOA order for the LIMIT:
            // the name and document index finds the row.
            const QVariant achado = db.scalar(
                QStringLiteral("SELECT NUM_PESSOA FROM PESSOA WHERE +COD_CATEGORIA_PESSOA = ? AND NOM_PESSOA = ? "
                               "AND NUM_DOCUMENTO = ? AND COD_UF_ORGAO_EMISSOR = ? AND DES_SIGLA_ORGAO_EMISSOR = ? "
                               "ORDER BY NUM_PESSOA LIMIT 1"),
                {p.categoria, p.nome, p.documento, p.codUf, p.sigla});
            num = achado.isNull() ? 0 : achado.toLongLong();
            // A row found in the database existed before the sale, so it goes straight to the kept
            // rows.
            if (num != 0)
                cache->pessoas.insert(chave, num);
        }
        auto ouNulo = [](const QString &s) { return s.isEmpty() ? QVariant() : QVariant(s); };
        if (num == 0) {
            // A new row goes to novas only, until fimVenda says whether the sale was kept. A
            // prescriber's municipality is written as null.
            num = db.insert(
                QStringLiteral(
                    "INSERT INTO PESSOA (NOM_PESSOA, COD_CATEGORIA_PESSOA, NUM_DOCUMENTO, "
                    "DES_SIGLA_ORGAO_EMISSOR, COD_UF_ORGAO_EMISSOR, SEQ_TIPO_DOCUMENTO, DAT_INCLUSAO, "
                    "SIT_CANCELADO, COD_MUNICIPIO, DES_LOGRADOURO, DES_NUMERO, DES_BAIRRO, NUM_CEP, NUM_FONE) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?, 'N', ?, ?, ?, ?, ?, ?)"),
                {p.nome, p.categoria, p.documento, p.sigla, p.codUf, p.seqTipoDocumento, agora, municipio,
                 ouNulo(p.logradouro), ouNulo(p.numero), ouNulo(p.bairro), ouNulo(p.cep), ouNulo(p.telefone)});
            cache->novas.insert(chave, num);
        } else if (cliente) {
            // A known client gets the city found above and any address field the file gives;
            // coalesce keeps the stored value where the file has none.
            db.run(QStringLiteral("UPDATE PESSOA SET COD_MUNICIPIO = ?, "
                                  "DES_LOGRADOURO = coalesce(?, DES_LOGRADOURO), DES_NUMERO = coalesce(?, DES_NUMERO), "
                                  "DES_BAIRRO = coalesce(?, DES_BAIRRO), NUM_CEP = coalesce(?, NUM_CEP), "
                                  "NUM_FONE = coalesce(?, NUM_FONE) WHERE NUM_PESSOA = ?"),
                   {municipio, ouNulo(p.logradouro), ouNulo(p.numero), ouNulo(p.bairro), ouNulo(p.cep),
                    ouNulo(p.telefone), num});
        }
        return num;
    };
    b.periodo = [&db](const QDate &d) { return CadastroModelo::PeriodoDaData(db, d); };
    b.fimVenda = [cache](bool gravada) {
        // A kept sale's new rows join the kept ones. A dropped sale's rows are forgotten, so no
        // later sale reuses a NUM_PESSOA that was rolled back.
        if (gravada)
            cache->pessoas.insert(cache->novas);
        cache->novas.clear();
    };
    return b;
}

Datas datasEstabelecimento()
{
    // The transmissions are read again: a validation answered since the window opened counts.
    return importgate::datasAtuais();
}

// ---- The run -----------------------------------------------------------------------------------

namespace {

const QString Tracos = QStringLiteral("------------------------------------");

// Writes one validated sale (its unit of work is the caller's). Found rows are reused, so that a
// sale partly written by an older version is completed rather than doubled.
void gravaVenda(Database &db, StockUnitOfWork &unit, qint64 seqImpJson, const Venda &v)
{
    const QDateTime agora = Clock::now();
    const QVariant numNf = v.numNf.isEmpty() ? QVariant() : QVariant(v.numNf);
    // A note matches only when every field and the origin id agree. NUM_NF IS ? matches a null to
    // a null, and date() compares only the day of the stored date-times.
    const QVariant achado =
        db.scalar(QStringLiteral("SELECT SEQ_NOTA_FISCAL FROM NOTA_FISCAL WHERE COD_TIPO_OPERACAO_NF = 'SPV' "
                                 "AND SEQ_TIPO_RECEITUARIO = ? AND SEQ_TIPO_USO_PRODUTO = ? AND NUM_PESSOA = ? "
                                 "AND date(DAT_NF) = ? AND NUM_NF IS ? AND date(DAT_OPERACAO) = ? AND ID_ORIGEM = ? "
                                 "ORDER BY SEQ_NOTA_FISCAL LIMIT 1"),
                  {v.tipo, v.uso, v.prescritor, v.datNf, numNf, v.datOperacao, v.id});
    const bool nova = achado.isNull();
    qint64 seqNf = 0;
    if (nova) {
        auto paciente = [&](const QVariant &x) { return v.temPaciente ? x : QVariant(); };
        // Without a valid patient every patient column is written as null, and a sale without a
        // buyer (0) writes a null client.
        seqNf = db.insert(
            QStringLiteral("INSERT INTO NOTA_FISCAL (COD_TIPO_OPERACAO_NF, SEQ_TIPO_RECEITUARIO, SEQ_TIPO_USO_PRODUTO, "
                           "NUM_PESSOA, NUM_PESSOA_CLIENTE, DAT_NF, NUM_NF, DAT_OPERACAO, DAT_INCLUSAO, SIT_CANCELADO, "
                           "ID_ORIGEM, NOM_PACIENTE, COD_SEXO_PACIENTE, NUM_IDADE_PACIENTE, "
                           "COD_UNIDADE_IDADE_PACIENTE, NUM_CID_PACIENTE) "
                           "VALUES ('SPV', ?, ?, ?, ?, ?, ?, ?, ?, 'N', ?, ?, ?, ?, ?, ?)"),
            {v.tipo, v.uso, v.prescritor, v.comprador ? QVariant(v.comprador) : QVariant(),
             QDateTime(v.datNf, QTime(0, 0)), numNf, QDateTime(v.datOperacao, QTime(0, 0)), agora, v.id,
             paciente(v.nomePaciente), paciente(v.sexo), paciente(v.idade), paciente(v.unidadeIdade),
             paciente(v.cid.isEmpty() ? QVariant() : QVariant(v.cid))});
        // A new note is tracked as new and a found one as existing, so the unit knows which of
        // them it created.
        unit.trackNew(StockUnitOfWork::Document::Note, seqNf);
    } else {
        seqNf = achado.toLongLong();
        unit.track(StockUnitOfWork::Document::Note, seqNf);
    }
    // A history row is added for this run even when the note was found, so from then on the id
    // counts as imported.
    const qint64 seqImpNf =
        db.insert(QStringLiteral("INSERT INTO IMP_JSON_NF (SEQ_IMP_JSON, ID_ORIGEM, SEQ_NOTA_FISCAL) VALUES (?, ?, ?)"),
                  {seqImpJson, v.id, seqNf});

    // A new note gets every item. For a found note, an item is skipped when either half of the
    // query finds a row, and LIMIT 1 stops at the first.
    for (const ItemNf &i : v.itens) {
        // A found note may hold the item already: recorded for it, or written by hand with the same
        // values. The item ids repeat from sale to sale, so the history is searched from the note
        // ("+" keeps SQLite off the index of the ids).
        if (!nova
            && !db.scalar(QStringLiteral("SELECT 1 FROM IMP_JSON_NF_ITEM I JOIN IMP_JSON_NF J "
                                         "ON J.SEQ_IMP_JSON_NF = I.SEQ_IMP_JSON_NF "
                                         "WHERE J.SEQ_NOTA_FISCAL = ? AND +I.ID_ORIGEM = ? "
                                         "UNION ALL SELECT 1 FROM NOTA_FISCAL_ITEM WHERE SEQ_NOTA_FISCAL = ? "
                                         "AND SEQ_PRODUTO = ? AND NUM_LOTE_PRODUTO = ? AND QTD_RECEITA = ? "
                                         "AND QTD_PRODUTO = ? AND ID_ORIGEM = ? LIMIT 1"),
                          {seqNf, i.id, seqNf, i.seqProduto, i.lote, i.receita, i.fornecida, i.id})
                    .isNull())
            continue;
        const qint64 seqItem =
            db.insert(QStringLiteral("INSERT INTO NOTA_FISCAL_ITEM (SEQ_NOTA_FISCAL, SEQ_PRODUTO, NUM_LOTE_PRODUTO, "
                                     "QTD_RECEITA, QTD_PRODUTO, SIT_USO_PROLONGADO, ID_ORIGEM, DAT_INCLUSAO) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                      {seqNf, i.seqProduto, i.lote, i.receita, i.fornecida,
                       i.usoProlongado.isEmpty() ? QVariant() : QVariant(i.usoProlongado), i.id, agora});
        // Each inserted item is linked to this run's note row; the history half of the query above
        // looks for this link on a later run.
        db.run(QStringLiteral("INSERT INTO IMP_JSON_NF_ITEM (SEQ_NOTA_FISCAL_ITEM, ID_ORIGEM, SEQ_IMP_JSON_NF) "
                              "VALUES (?, ?, ?)"),
               {seqItem, i.id, seqImpNf});
    }
}

// Every line ends with CR LF, the last one included.
QString linhasLog(const QStringList &linhas)
{
    QString s;
    for (const QString &l : linhas)
        s += l + QStringLiteral("\r\n");
    return s;
}

QString linhaJaImportados(int quantidade)
{
    return QStringLiteral("Quantidade já importados: ") + QString::number(quantidade)
           + QStringLiteral(" registros(s)");
}

} // namespace

Resultado importa(Database &db, const QString &caminho, const ArquivoJson &arquivo, const Datas &datas,
                  const std::function<void(int)> &progresso)
{
    Resultado r;
    // A month of sales reaches far more of a large database than SQLite's default page cache (2 MB)
    // holds, and each sale's savepoint keeps the pages it changes in a journal of its own: the run
    // gets a 64 MB cache and that journal in memory, both given back at its end.
    const int cache = db.scalar(QStringLiteral("PRAGMA cache_size")).toInt();
    const int temp = db.scalar(QStringLiteral("PRAGMA temp_store")).toInt();
    db.exec(QStringLiteral("PRAGMA cache_size = -65536"));
    db.exec(QStringLiteral("PRAGMA temp_store = MEMORY"));
    // The guard runs on every exit, after the transaction object is destroyed because it was
    // declared before it. A failure to restore is swallowed.
    const auto devolve = qScopeGuard([&] {
        try {
            db.exec(QStringLiteral("PRAGMA cache_size = %1").arg(cache));
            db.exec(QStringLiteral("PRAGMA temp_store = %1").arg(temp));
        } catch (const Error &) {
            // They stay as the run left them until the connection closes: nothing is lost.
        }
    });
    try {
        Transaction run(db);
        const QDateTime agora = Clock::now();
        // A file is known by its path. Importing the same path again reuses its IMP_JSON row,
        // updates its date and clears its log until this run writes one.
        const QVariant existente = db.scalar(
            QStringLiteral("SELECT SEQ_IMP_JSON FROM IMP_JSON WHERE NOM_ARQUIVO = ? ORDER BY SEQ_IMP_JSON LIMIT 1"),
            {caminho});
        if (existente.isNull()) {
            db.exec(QStringLiteral("INSERT INTO IMP_JSON (NOM_ARQUIVO, DAT_ARQUIVO, DAT_IMPORTACAO, LOG_IMPORTACAO) "
                                   "VALUES (?, ?, ?, NULL)"),
                    {caminho, arquivo.dataArquivo, agora});
            // last_insert_rowid gives the row just inserted on this connection.
            r.seqImpJson = db.scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
        } else {
            r.seqImpJson = existente.toLongLong();
            db.exec(QStringLiteral("UPDATE IMP_JSON SET DAT_ARQUIVO = ?, LOG_IMPORTACAO = NULL WHERE SEQ_IMP_JSON = ?"),
                    {arquivo.dataArquivo, r.seqImpJson});
        }

        const Tabelas tabelas = leTabelas(db);
        const Busca busca = buscaBanco(db, tabelas);
        QStringList log;
        for (int n = 0; n < arquivo.saidas.size(); ++n) {
            const SaidaJson &s = arquivo.saidas.at(n);
            try {
                // An id already linked to a note by any run is counted and skipped without
                // validation. An id that is not all digits gives -1, skips this check, and is
                // reported by validation.
                const qint64 id = idDaVenda(s.id.texto);
                if (id >= 0
                    && !db.scalar(QStringLiteral("SELECT 1 FROM IMP_JSON_NF WHERE ID_ORIGEM = ? LIMIT 1"), {id})
                            .isNull()) {
                    ++r.jaImportadas;
                } else {
                    // The look-ups forget the rows of a sale that is not kept (declared before the
                    // unit, so that they hear of it after its rollback).
                    bool gravada = false;
                    const auto fim = qScopeGuard([&] {
                        if (busca.fimVenda)
                            busca.fimVenda(gravada);
                    });
                    // The unit is opened before validation, so the municipalities and people the
                    // look-ups write sit inside it and go with the sale.
                    StockUnitOfWork unit(db);
                    const Validacao val = validaSaida(s, tabelas, datas, busca);
                    // The id as written: "1.5" or "-1" is no sale 15 or 1.
                    const QString &idTexto = s.id.texto;
                    if (val.erros.isEmpty()) {
                        gravaVenda(db, unit, r.seqImpJson, val.venda);
                        unit.commit();
                        // gravada is set only after the commit, so a failing write or commit
                        // leaves it false and the guard forgets the sale's new people.
                        gravada = true;
                        ++r.importadas;
                        log << Tracos << QStringLiteral("SUCESSO - movimentação ID = ") + idTexto;
                        if (!val.aviso.isEmpty())
                            log << val.aviso;
                    } else {
                        // A refused sale counts once, however many messages it has.
                        ++r.erros;
                        log << Tracos << QStringLiteral("Erro(s) movimentação ID = ") + idTexto << Tracos << val.erros;
                    }
                }
            } catch (const DbError &) {
                // A database error leaves the loop and ends the whole run, not just one record.
                throw;
            } catch (const Error &e) {
                ++r.erros;
                // Any other error, such as an id too large or a failed write, names the record by
                // its 1-based position in the file.
                log << QStringLiteral("Erro estrutura json do registro nº ") + QString::number(n + 1) << e.message();
            }
            // Called after every record, including skipped and failed ones.
            if (progresso)
                progresso(n + 1);
        }

        // The log is empty only when no sale was written, refused or failed: every sale was
        // already imported, or there were none.
        if (log.isEmpty()) {
            // Sales skipped as already imported are told, even when nothing else was logged.
            r.log = r.jaImportadas == 0 ? MsgSucesso : MsgSucesso + u'\r' + linhaJaImportados(r.jaImportadas);
        } else {
            // The log file sits beside the source, named after it plus the time of the run.
            r.arquivoLog =
                caminho + u'_' + Clock::now().toString(QStringLiteral("yyyy-MM-dd-HH-mm-ss")) + QStringLiteral(".log");
            r.log = QStringLiteral("Arquivo log gerado......: ") + r.arquivoLog + u'\r'
                    + QStringLiteral("Quantidade erros........: ") + QString::number(r.erros)
                    + QStringLiteral(" registro(s)") + u'\r' + QStringLiteral("Quantidade sucessos.....: ")
                    + QString::number(r.importadas) + QStringLiteral(" registros(s)") + u'\r'
                    + linhaJaImportados(r.jaImportadas) + u'\r' + QStringLiteral("-------------------------")
                    + linhasLog(log);
        }
        // The summary is kept in IMP_JSON before the file is written, and both happen inside the
        // run's transaction.
        db.exec(QStringLiteral("UPDATE IMP_JSON SET LOG_IMPORTACAO = ? WHERE SEQ_IMP_JSON = ?"), {r.log, r.seqImpJson});
        if (!r.arquivoLog.isEmpty()) {
            QFile f(r.arquivoLog);
            const QByteArray bytes = r.log.toUtf8();
            // A failed or short write removes the partial file and throws, so the run is never
            // committed and none of its sales are kept.
            if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush()) {
                const QString motivo = f.errorString();
                f.close();
                f.remove();
                throw Error(QStringLiteral("Não foi possível gravar o arquivo de log ") + r.arquivoLog
                            + QStringLiteral(": ") + motivo);
            }
            f.close();
        }
        try {
            run.commit();
        } catch (...) {
            // If the commit fails, the log file is removed, so no file tells of a run that was not
            // kept.
            if (!r.arquivoLog.isEmpty())
                QFile::remove(r.arquivoLog);
            throw;
        }
        // The flag is set here when any sale was written, and this code never clears it.
        Sistema.DadosAlterados = Sistema.DadosAlterados || r.importadas > 0;
    } catch (const Error &e) {
        // Every Error leaving the run gets MsgNadaImportado in front of its message.
        throw Error(MsgNadaImportado + e.message());
    }
    return r;
}

// ---- The history -------------------------------------------------------------------------------

Situacao julgaLog(const QString &log)
{
    // MsgSucesso alone, or followed by "\r" and the already-imported count, is Ok.
    if (log.trimmed() == MsgSucesso || log.startsWith(MsgSucesso + u'\r'))
        return Situacao::Ok;
    static const QRegularExpression erros(QStringLiteral("Quantidade erros\\.*: (\\d+) registro"));
    const QRegularExpressionMatch m = erros.match(log);
    // A log with no error count, such as an empty one or one cleared when its file was imported
    // again, is Novo.
    if (!m.hasMatch())
        return Situacao::Novo;
    // A refused sale or a structure error makes the run Erro; a count of 0 with neither is Ok.
    if (m.captured(1).toInt() > 0 || log.contains(QLatin1String("Erro estrutura json do registro")))
        return Situacao::Erro;
    return Situacao::Ok;
}

QString textoSituacao(Situacao s)
{
    switch (s) {
    case Situacao::Ok: return QStringLiteral("Ok");
    case Situacao::Erro: return QStringLiteral("Erro");
    // Novo falls through to the text after the switch.
    case Situacao::Novo: break;
    }
    return QStringLiteral("Novo");
}

QVector<LinhaHistorico> historico(Database &db, const QDate &inicio, const QDate &fim)
{
    // The end day is included, because rows before the start of the next day pass. DAT_IMPORTACAO
    // is compared as stored.
    QSqlQuery q =
        db.exec(QStringLiteral("SELECT SEQ_IMP_JSON, DAT_IMPORTACAO, NOM_ARQUIVO, LOG_IMPORTACAO FROM IMP_JSON "
                               "WHERE DAT_IMPORTACAO >= ? AND DAT_IMPORTACAO < ? ORDER BY DAT_IMPORTACAO"),
                {inicio, fim.addDays(1)});
    QVector<LinhaHistorico> r;
    // Only the first 19 characters of the import time are parsed, so fractions of a second are
    // dropped.
    while (q.next())
        r.append({q.value(0).toLongLong(),
                  QDateTime::fromString(q.value(1).toString().left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                  q.value(2).toString(), q.value(3).toString()});
    return r;
}

void excluiHistorico(Database &db, qint64 seqImpJson)
{
    // Removes the run's IMP_JSON row by its key; the history then no longer lists it.
    db.exec(QStringLiteral("DELETE FROM IMP_JSON WHERE SEQ_IMP_JSON = ?"), {seqImpJson});
}

} // namespace importjson
