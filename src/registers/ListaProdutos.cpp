/*
 * Reads the controlled-products data file, checks every product and deciphers its name and
 * presentation, then appends the products PRODUTO lacks; grava writes the same layout back. The
 * distributor's list, a tab-separated resource, is parsed into rows and merged into PRODUTO:
 * matching products unchanged since a fixed cut-off are updated and unmatched ones are inserted.
 * Both imports run in one transaction each and set Sistema.DadosAlterados only when a row was
 * written. For the data file the order is le, then importa, then marcaLido, so the file is renamed
 * only after its rows are committed.
 */
#include "registers/ListaProdutos.h"

#include "frame/Criptografia.h"
#include "frame/Funcoes.h"
#include "frame/global.h"
#include "platform/Errors.h"
#include "platform/Paths.h"
#include "platform/db/Database.h"
#include "platform/text/JsonLimitado.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlQuery>

namespace ListaProdutos {

namespace {

// Only digits to the very end: "$" would let a final line feed through ("100000000000\n" is no
// registration of 13 digits).
bool soDigitos(const QString &texto)
{
    // anchoredPattern makes the match cover the whole text; an empty text also matches, so callers
    // check the length themselves (codMs must be exactly 13, codBarra may be empty).
    static const QRegularExpression digitos(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]*")));
    return digitos.match(texto).hasMatch();
}

// A value from the file as a message shows it: control characters as "?", cut after 40 characters.
QString paraMensagem(const QString &texto)
{
    // The cut comes before the replacement: a 50-character value shows its first 40 characters
    // followed by "...", while one of 40 or fewer is kept whole.
    QString t = texto.size() > 40 ? texto.left(40) + QStringLiteral("...") : texto;
    for (QChar &c : t)
        if (c.category() == QChar::Other_Control)
            c = u'?';
    return t;
}

// Printable Latin-1 text: no control characters (a wrong key deciphers to them).
bool imprimivel(const QString &texto)
{
    for (const QChar c : texto) {
        // Refuses the C0 controls below 0x20 and the range 0x7F to 0x9F (DEL and the C1 controls);
        // everything from 0xA0 up counts as printable. An empty text passes.
        const ushort u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u < 0xA0))
            return false;
    }
    return true;
}

// Decodes the base64 strictly, deciphers with ChaveListaProdutos and reads the bytes as Latin-1.
// *ok is false when the value is not a JSON string, the base64 is malformed, or the result holds
// control characters; the text is returned either way, so callers must check the flag.
QString decifra(const QJsonValue &valor, bool *ok)
{
    const auto bytes =
        QByteArray::fromBase64Encoding(valor.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    *ok = valor.isString() && bytes.decodingStatus == QByteArray::Base64DecodingStatus::Ok;
    // Deciphering still runs after a base64 failure; the && below keeps that earlier failure in
    // *ok.
    const QString texto = QString::fromLatin1(Descriptografa(bytes.decoded, ChaveListaProdutos));
    *ok = *ok && imprimivel(texto);
    return texto;
}

QString cifra(const QString &texto)
{
    // The inverse of decifra: the text taken as Latin-1, enciphered, then base64-encoded so the
    // bytes survive the JSON.
    return QString::fromLatin1(Criptografa(texto.toLatin1(), ChaveListaProdutos).toBase64());
}

} // namespace

QVector<ProdutoArquivo> le(const QString &caminho)
{
    const QString nome = QDir::toNativeSeparators(caminho);
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(
            QStringLiteral("Não foi possível ler a lista de produtos controlados %1: %2").arg(nome, f.errorString()));
    const QByteArray conteudo = f.readAll();
    // Bounded before it is built: some thousands of products of a dozen values each.
    // A member written twice is refused: which value counts cannot be told.
    if (const jsonlimitado::Verificacao v = jsonlimitado::verifica(conteudo, {1000000, 16, true}); !v.aceita())
        throw Error(QStringLiteral("A lista de produtos controlados %1 não pôde ser lida: %2. Nenhum produto foi "
                                   "importado.")
                        .arg(nome, v.texto()));
    // A parse error, a top level that is not an object, a wrong formato or versao and a missing
    // produtos array all raise this one message; doc.object() of anything but an object is empty
    // and so fails the formato test.
    QJsonParseError erro{};
    const QJsonDocument doc = QJsonDocument::fromJson(conteudo, &erro);
    const QJsonObject raiz = doc.object();
    if (erro.error != QJsonParseError::NoError || raiz.value(QStringLiteral("formato")).toString() != FormatoArquivo
        || raiz.value(QStringLiteral("versao")).toInt() != VersaoArquivo
        || !raiz.value(QStringLiteral("produtos")).isArray())
        throw Error(QStringLiteral("A lista de produtos controlados %1 não está num formato que esta versão do "
                                   "QUIVAREL conheça. Nenhum produto foi importado.")
                        .arg(nome));
    QVector<ProdutoArquivo> produtos;
    const QJsonArray linhas = raiz.value(QStringLiteral("produtos")).toArray();
    // One bad product aborts the whole read, so either every product is returned or none; i + 1 is
    // the 1-based number shown in the message.
    for (int i = 0; i < linhas.size(); ++i) {
        // An entry that is not an object becomes an empty object, whose empty COD_MS then fails
        // the 13-digit check.
        const QJsonObject o = linhas.at(i).toObject();
        // Only builds the Error; each check below throws it.
        auto falha = [&](const QString &motivo) {
            return Error(QStringLiteral("A lista de produtos controlados %1 tem um erro no produto nº %2: %3. "
                                        "Nenhum produto foi importado.")
                             .arg(nome)
                             .arg(i + 1)
                             .arg(motivo));
        };
        ProdutoArquivo p;
        p.codMs = o.value(QStringLiteral("COD_MS")).toString();
        p.codBarra = o.value(QStringLiteral("COD_BARRA")).toString();
        if (p.codMs.size() != 13 || !soDigitos(p.codMs))
            throw falha(QStringLiteral("o registro do MS \"%1\" não tem 13 dígitos").arg(paraMensagem(p.codMs)));
        bool okNome = false;
        bool okApresentacao = false;
        p.desProduto = decifra(o.value(QStringLiteral("DES_PRODUTO")), &okNome);
        p.desApresentacao = decifra(o.value(QStringLiteral("DES_APRESENTACAO")), &okApresentacao);
        // Only the name must be non-blank; an empty presentation is accepted as long as it
        // deciphers.
        if (!okNome || p.desProduto.trimmed().isEmpty() || !okApresentacao)
            throw falha(QStringLiteral("o nome ou a apresentação não pôde ser lido (arquivo danificado ou de outra "
                                       "chave)"));
        // Each field no longer than the file's layout gives it (and the column it is written to).
        if (p.desProduto.size() > TamanhoNome)
            throw falha(QStringLiteral("o nome tem %1 caracteres, mais que os %2 do campo")
                            .arg(p.desProduto.size())
                            .arg(TamanhoNome));
        if (p.desApresentacao.size() > TamanhoApresentacao)
            throw falha(QStringLiteral("a apresentação tem %1 caracteres, mais que os %2 do campo")
                            .arg(p.desApresentacao.size())
                            .arg(TamanhoApresentacao));
        // An empty bar code passes: soDigitos accepts it and the size is only an upper bound.
        if (!soDigitos(p.codBarra) || p.codBarra.size() > TamanhoCodBarra)
            throw falha(QStringLiteral("o código de barras \"%1\" não é formado só por dígitos, no máximo %2")
                            .arg(paraMensagem(p.codBarra))
                            .arg(TamanhoCodBarra));
        produtos << p;
    }
    return produtos;
}

void grava(const QString &caminho, const QVector<ProdutoArquivo> &produtos)
{
    // No checks are made here, so a file written with values le refuses (a short COD_MS, an
    // overlong name) will not read back.
    QJsonArray linhas;
    for (const ProdutoArquivo &p : produtos)
        linhas.append(QJsonObject{{QStringLiteral("COD_MS"), p.codMs},
                                  {QStringLiteral("DES_PRODUTO"), cifra(p.desProduto)},
                                  {QStringLiteral("DES_APRESENTACAO"), cifra(p.desApresentacao)},
                                  {QStringLiteral("COD_BARRA"), p.codBarra}});
    const QJsonObject raiz{{QStringLiteral("formato"), FormatoArquivo},
                           {QStringLiteral("versao"), VersaoArquivo},
                           {QStringLiteral("produtos"), linhas}};
    // QSaveFile writes to a temporary file and replaces caminho only on commit, so a failed write
    // leaves an earlier file as it was.
    QSaveFile f(caminho);
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(raiz).toJson()) < 0 || !f.commit())
        throw Error(
            QStringLiteral("Não foi possível gravar %1: %2").arg(QDir::toNativeSeparators(caminho), f.errorString()));
}

int importa(Database &db, const QVector<ProdutoArquivo> &produtos, const QDateTime &agora,
            const std::function<void(int)> &passo)
{
    int incluidos = 0;
    Transaction tx(db);
    for (int i = 0; i < produtos.size(); ++i) {
        const ProdutoArquivo &p = produtos.at(i);
        const QString registro = FormataRegistroMS(p.codMs);
        // The registration is masked by FormataRegistroMS before both lookup and insert; a
        // registration repeated in the file finds the row inserted earlier in this same
        // transaction and is skipped.
        if (db.exec(QStringLiteral("SELECT 1 FROM PRODUTO WHERE NUM_REG_MIN_SAUDE = ? LIMIT 1"), {registro}).next()) {
            // Products already registered are the user's: the file never changes them.
        } else {
            // Names are stored upper-case and presentations lower-case; SEQ_TIPO_PRODUTO is always
            // 1 here.
            db.exec(QStringLiteral("INSERT INTO PRODUTO (NUM_REG_MIN_SAUDE, DES_PRODUTO, DES_APRESENTACAO, COD_BARRA, "
                                   "SEQ_TIPO_PRODUTO, DAT_INCLUSAO) VALUES (?, ?, ?, ?, 1, ?)"),
                    {registro, p.desProduto.toUpper(), p.desApresentacao.toLower(), p.codBarra, agora});
            ++incluidos;
        }
        // passo receives the 1-based count of rows handled so far, skipped rows included.
        if (passo)
            passo(i + 1);
    }
    // Reached only when every row succeeded; an exception from exec leaves this function before
    // the commit.
    tx.commit();
    if (incluidos > 0)
        Sistema.DadosAlterados = true;
    return incluidos;
}

void marcaLido(const QString &pastaSistema)
{
    const QString dados = Paths::join(pastaSistema, ArquivoDados);
    const QString lido = Paths::join(pastaSistema, ArquivoLido);
    // An older ArquivoLido is removed first because QFile::rename does not overwrite; a failure of
    // either step raises the same Error.
    if ((QFile::exists(lido) && !QFile::remove(lido)) || !QFile::rename(dados, lido))
        throw Error(QStringLiteral("Os produtos foram importados, mas não foi possível renomear %1 para %2.")
                        .arg(QDir::toNativeSeparators(dados), ArquivoLido));
}

QString MensagemImportados(int quantidade)
{
    return QString::number(quantidade) + QStringLiteral(" Produto(s) Importado(s) com SUCESSO!!!");
}

QVector<ItemDistribuidor> listaDistribuidor()
{
    QFile f(QStringLiteral(":/data/seed/LISTA_DISTRIBUIDOR.tsv"));
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Recurso do programa ausente: a lista de produtos do distribuidor."));
    QVector<ItemDistribuidor> lista;
    const QStringList linhas = QString::fromUtf8(f.readAll()).split(u'\n');
    // Lines are split on LF and a trailing CR is dropped, so CRLF and LF files read the same;
    // blank lines are skipped.
    for (int i = 1; i < linhas.size(); ++i) { // the first line names the columns
        QString linha = linhas.at(i);
        if (linha.endsWith(u'\r'))
            linha.chop(1);
        if (linha.trimmed().isEmpty())
            continue;
        QStringList c = linha.split(u'\t');
        // Short rows are padded to five columns so the indexing below stays in range; columns past
        // the fifth are ignored, and \N becomes an empty value.
        while (c.size() < 5)
            c << QString();
        for (QString &v : c)
            if (v == QLatin1String("\\N"))
                v.clear();
        lista << ItemDistribuidor{c[0], c[1], c[2], c[3], c[4]};
    }
    return lista;
}

// The fixed moment compared with DAT_ALTERACAO in the merge's SQL.
QDateTime CorteAlteracao() { return QDateTime(QDate(2016, 2, 25), QTime(23, 59, 59)); }

// Example: "ABC 2MG CX 20" has its first digit at 4, giving "ABC" and "2MG CX 20". Without a digit
// the trimmed text is the name and the presentation is empty; the presentation is trimmed before
// it is cut to 100 characters.
NomeApresentacao SeparaDescricao(const QString &descricao)
{
    static const QRegularExpression digito(QStringLiteral("[0-9]"));
    const int p = descricao.indexOf(digito);
    if (p < 0)
        return {descricao.trimmed(), QString()};
    return {descricao.left(p).trimmed(), descricao.mid(p).trimmed().left(100)};
}

ResultadoMerge AtualizaProdutosDistribuidor(Database &db, const QVector<ItemDistribuidor> &lista,
                                            const QDateTime &agora)
{
    ResultadoMerge r;
    Transaction tx(db);
    for (const ItemDistribuidor &item : lista) {
        // Rows without a DCB code are skipped without being reported.
        const QString dcbLista = item.codDcb.trimmed();
        if (dcbLista.isEmpty())
            continue;
        bool numero = false;
        // A numeric code is zero-padded to five digits ("123" becomes "00123"); a non-numeric
        // code, kept as written, or one that DCB lacks goes to dcbAusentes and its row is left
        // out.
        const int n = dcbLista.toInt(&numero);
        const QString dcb = numero ? QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0')) : dcbLista;
        if (!numero || !db.exec(QStringLiteral("SELECT 1 FROM DCB WHERE COD_DCB = ?"), {dcb}).next()) {
            r.dcbAusentes << dcb;
            continue;
        }
        const QString classe = item.codClasse.trimmed().toUpper();
        // "S" when the class is in any of the given lists, else "N"; class "b1" is upper-cased and
        // gives N, S, N for SIT_BMPO, SIT_RMNRA and SIT_RMNRB.
        auto flag = [&](std::initializer_list<const char *> listas) {
            for (const char *l : listas)
                if (classe == QLatin1String(l))
                    return QStringLiteral("S");
            return QStringLiteral("N");
        };
        // This order matches the first six placeholders of both the UPDATE and the INSERT; each
        // statement appends its own values after them.
        const QVariantList comuns{flag({"A1", "A2"}),
                                  flag({"A3", "B1", "B2"}),
                                  flag({"C1", "C2", "C4", "C5"}),
                                  dcb,
                                  item.codBarra.trimmed(),
                                  agora};
        const QString registro = item.codMs.trimmed();
        // Takes the lowest SEQ_PRODUTO with this registration and whether it is still open to the
        // merge: DAT_ALTERACAO null, blank or before the cut-off. The update sets DAT_ALTERACAO to
        // agora, so a product updated after the cut-off is not updated again.
        QSqlQuery achado =
            db.exec(QStringLiteral("SELECT SEQ_PRODUTO, DAT_ALTERACAO IS NULL OR trim(DAT_ALTERACAO) = '' "
                                   "OR DAT_ALTERACAO < ? FROM PRODUTO WHERE NUM_REG_MIN_SAUDE = ? "
                                   "ORDER BY SEQ_PRODUTO LIMIT 1"),
                    {CorteAlteracao(), registro});
        if (achado.next()) {
            if (!achado.value(1).toBool())
                continue; // changed by the user (or an earlier merge) since the cut-off
            db.exec(QStringLiteral("UPDATE PRODUTO SET TIP_CLASSE_TERAPEUTICA = '2', SIT_ANVISA = 'S', SIT_BMPO = ?, "
                                   "SIT_RMNRA = ?, SIT_RMNRB = ?, COD_DCB = ?, COD_BARRA = ?, DAT_ALTERACAO = ? "
                                   "WHERE SEQ_PRODUTO = ?"),
                    comuns + QVariantList{achado.value(0)});
            ++r.alterados;
        } else {
            // Only new products take their name and presentation from the list; DAT_ALTERACAO and
            // DAT_INCLUSAO are both agora.
            const NomeApresentacao d = SeparaDescricao(item.desProduto);
            db.exec(QStringLiteral("INSERT INTO PRODUTO (TIP_CLASSE_TERAPEUTICA, SIT_ANVISA, SIT_BMPO, SIT_RMNRA, "
                                   "SIT_RMNRB, COD_DCB, COD_BARRA, DAT_ALTERACAO, NUM_REG_MIN_SAUDE, DES_PRODUTO, "
                                   "DES_APRESENTACAO, DAT_INCLUSAO) VALUES ('2', 'S', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    comuns + QVariantList{registro, d.nome, d.apresentacao, agora});
            ++r.incluidos;
        }
    }
    tx.commit();
    if (r.incluidos + r.alterados > 0)
        Sistema.DadosAlterados = true;
    return r;
}

QString MensagemDcbAusentes(const QStringList &codigos)
{
    if (codigos.isEmpty())
        return {};
    // For example {"00123", "X"} gives "cod dcb não encontrado 00123, X".
    return QStringLiteral("cod dcb não encontrado ") + codigos.join(QStringLiteral(", "));
}

} // namespace ListaProdutos
