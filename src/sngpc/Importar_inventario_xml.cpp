/*
 * Reads an SNGPC inventory XML, from a path or from bytes, into an Arquivo, checks its shape, and
 * imports it as the establishment's inventory. leBytes decodes and bounds the bytes through
 * entradaxml, then walks the mensagemSNGPCInventario root with QXmlStreamReader. It fills the
 * header once and collects items from every corpo, then checks the root, header, CNPJ and date.
 * importa matches each item to PRODUTO and checks it with the import gate, adding up repeated
 * batches. In one transaction it then rewrites INVENTARIO, dates the inventory through
 * Inventario::confirma and writes the TRANSMISSAO row. The Estabelecimento global is restored if
 * anything throws.
 */
#include "sngpc/Importar_inventario_xml.h"

#include "frame/Funcoes.h"
#include "frame/global.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/db/Database.h"
#include "platform/text/EntradaXml.h"
#include "sngpc/EstadoTransmissao.h"
#include "sngpc/Inventario.h"
#include "stock/ImportGate.h"
#include "stock/LedgerDates.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QXmlStreamReader>

namespace Importar_inventario_xml {

namespace {

// The line break every message here uses, in the same "\n\r" order as the header's texts.
const QString FimLinha = QStringLiteral("\n\r");
namespace G = importgate;

QString leituraFalhou(const QString &nome, qint64 linha, qint64 coluna, const QString &mensagem)
{
    return MsgLeitura + FimLinha + FimLinha
           + QStringLiteral("%1 (linha %2, coluna %3): %4").arg(nome).arg(linha).arg(coluna).arg(mensagem);
}

QString leituraFalhou(const QString &nome, const QXmlStreamReader &xml, const QString &mensagem)
{
    return leituraFalhou(nome, xml.lineNumber(), xml.columnNumber(), mensagem);
}

QString leituraFalhou(const QString &nome, const QXmlStreamReader &xml)
{
    // The reader's own error text; a period is added only when it lacks one, so "x" becomes "x."
    // and "x." stays as it is.
    const QString motivo = entradaxml::motivoLeitor(xml);
    return leituraFalhou(nome, xml, motivo.endsWith(u'.') ? motivo : motivo + u'.');
}

// The element's text with the reader left on its end; a child element inside reads as empty text.
// An element met a second time in the same parent stops the reading: which of its values counts
// cannot be told (a quantity of 1 and then 25, another company's CNPJ and then ours).
void leUmaVez(QXmlStreamReader &xml, QString &destino, bool &lido)
{
    if (lido) {
        // raiseError puts the reader in its error state, so readNextStartElement returns false and
        // every enclosing loop unwinds; leBytes then reports this message through hasError, with
        // the position of the repeated element.
        xml.raiseError(MsgElementoRepetido.arg(xml.name()));
        return;
    }
    lido = true;
    destino = trimBlanks(xml.readElementText(QXmlStreamReader::SkipChildElements));
}

void leCabecalho(QXmlStreamReader &xml, Arquivo &a)
{
    // One flag per element and per header, so each element is read at most once; unknown elements
    // are skipped, not refused.
    bool cnpj = false, cpf = false, data = false;
    while (xml.readNextStartElement()) {
        const QStringView n = xml.name();
        if (n == u"cnpjEmissor")
            leUmaVez(xml, a.cnpj, cnpj);
        else if (n == u"cpfTransmissor")
            leUmaVez(xml, a.cpf, cpf);
        else if (n == u"data")
            leUmaVez(xml, a.data, data);
        else
            xml.skipCurrentElement();
    }
}

void leItem(QXmlStreamReader &xml, Arquivo &a)
{
    // A fresh Item and fresh flags for each medicamentoEntrada. A missing element stays empty and
    // is judged later by importa, for example as an unknown registration.
    Item item;
    bool registro = false, lote = false, quantidade = false, unidade = false;
    while (xml.readNextStartElement()) {
        const QStringView n = xml.name();
        if (n == u"registroMSMedicamento")
            leUmaVez(xml, item.registro, registro);
        else if (n == u"numeroLoteMedicamento")
            leUmaVez(xml, item.lote, lote);
        else if (n == u"quantidadeMedicamento")
            leUmaVez(xml, item.quantidade, quantidade);
        else if (n == u"unidadeMedidaMedicamento")
            leUmaVez(xml, item.unidade, unidade);
        else
            xml.skipCurrentElement();
    }
    // Appended even when incomplete or when reading stopped inside it; after a reading error
    // leBytes still returns these items, but with `erro` set.
    a.itens << item;
}

// corpo / medicamentos / entradaMedicamentos / medicamentoEntrada; anything else is skipped.
void leCorpo(QXmlStreamReader &xml, Arquivo &a)
{
    // Each loop ends on its parent's end element, so after the three levels the reader stands on
    // corpo's end and leBytes can go on with the root's next child.
    while (xml.readNextStartElement()) {
        if (xml.name() != u"medicamentos") {
            xml.skipCurrentElement();
            continue;
        }
        while (xml.readNextStartElement()) {
            if (xml.name() != u"entradaMedicamentos") {
                xml.skipCurrentElement();
                continue;
            }
            while (xml.readNextStartElement()) {
                if (xml.name() == u"medicamentoEntrada")
                    leItem(xml, a);
                else
                    xml.skipCurrentElement();
            }
        }
    }
}

// Equality is exact on the key string; folding of case and accents comes from ledger::batchKey,
// which is applied before a key is built.
struct Chave
{
    int produto = 0;
    QString lote;
    bool operator==(const Chave &o) const { return produto == o.produto && lote == o.lote; }
};
// The overload QHash finds for Chave by argument-dependent lookup; it mixes both fields with the
// seed.
size_t qHash(const Chave &c, size_t seed = 0) { return qHashMulti(seed, c.produto, c.lote); }

// One row to be written to INVENTARIO: the sum of every file item whose product and batch key
// match.
struct Linha
{
    int produto = 0;
    QString lote;  // as in the file (the first spelling met)
    QString texto; // that batch as the ledger keeps it (the gate's text)
    qint64 quantidade = 0;
};

// A value of the file as a message quotes it: cut after 40 characters.
QString trecho(const QString &valor) { return valor.size() > 40 ? valor.left(40) + QStringLiteral("...") : valor; }

// With no reason the entry is one line, "Produto: <registration> Lote: ... Quantidade: ..."; with
// a reason it becomes "Erro no cadastro do produto ..." followed by FimLinha and the reason. Every
// quoted value is cut by trecho.
QString linhaErro(const Item &i, const QString &motivo)
{
    const QString dados = QStringLiteral(" Lote: ") + trecho(i.lote) + QStringLiteral("  Quantidade:")
                          + trecho(i.quantidade)
                          + QStringLiteral("  não cadastrado no quivarel!");
    if (motivo.isEmpty())
        return QStringLiteral("Produto: ") + trecho(FormataRegistroMS(i.registro)) + dados;
    return QStringLiteral("Erro no cadastro do produto ") + trecho(FormataRegistroMS(i.registro)) + dados + FimLinha
           + motivo;
}

// Reuses the latest inventory TRANSMISSAO row whose period start begins with the date in ISO form
// (the first 10 characters of the stored text). If there is none, it inserts a row and fills it
// with the same UPDATE. Both period ends and the transmission, receipt and validation dates get
// midnight of the inventory date; only DAT_INCLUSAO gets `agora`.
void gravaTransmissao(Database &db, const QDate &data, const QString &hash, const QString &xml, const QDateTime &agora,
                      const QString &ip)
{
    const QString momento = agora.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString dia = QDateTime(data, QTime(0, 0)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QVariant seq = db.scalar(QStringLiteral("SELECT SEQ_TRANSMISSAO FROM TRANSMISSAO WHERE TIP_TRANSMISSAO = ? "
                                                  "AND substr(DAT_INICIO_PERIODO, 1, 10) = ? "
                                                  "ORDER BY SEQ_TRANSMISSAO DESC LIMIT 1"),
                                   {EstadoTransmissao::TipoInventario, data.toString(Qt::ISODate)});
    const QVariantList valores{
        data, data, ResultadoTransmissao, hash, EstadoTransmissao::TipoInventario, momento, dia, ip, dia, dia, xml};
    const QString colunas = QStringLiteral(
        "DAT_INICIO_PERIODO = ?, DAT_FIM_PERIODO = ?, DES_RESULTADO_TRANSMISSAO = ?, DES_HASH = ?, "
        "TIP_TRANSMISSAO = ?, DAT_INCLUSAO = ?, DAT_TRANSMISSAO = ?, NUM_IP_CLIENTE = ?, DAT_RECEBIMENTO = ?, "
        "DAT_VALIDACAO = ?, XML_TRANSMITIDO = ?, DES_ERROS = NULL, SIT_ACEITO = 'S', SIT_VALIDADO = 'S'");
    if (seq.isNull()) {
        db.exec(QStringLiteral("INSERT INTO TRANSMISSAO (TIP_TRANSMISSAO) VALUES ('I')"));
        // last_insert_rowid is read right after the INSERT, on the same connection, so it names
        // the row just created.
        db.exec(QStringLiteral("UPDATE TRANSMISSAO SET ") + colunas + QStringLiteral(" WHERE SEQ_TRANSMISSAO = ?"),
                valores + QVariantList{db.scalar(QStringLiteral("SELECT last_insert_rowid()"))});
    } else {
        db.exec(QStringLiteral("UPDATE TRANSMISSAO SET ") + colunas + QStringLiteral(" WHERE SEQ_TRANSMISSAO = ?"),
                valores + QVariantList{seq});
    }
}

} // namespace

// Returns as soon as the first refusal is found (encoding or size, DOCTYPE, reader error), so
// `erro` holds exactly one message.
Leitura leBytes(const QByteArray &bytes, const QString &nome)
{
    Leitura r;
    Arquivo &a = r.arquivo;
    a.bytes = bytes;
    // Decoded and bounded before the reader sees it: a file or page of the site holds one inventory.
    const entradaxml::Entrada entrada = entradaxml::le(bytes);
    if (!entrada.aceita()) {
        r.erro = leituraFalhou(nome, entrada.linha, entrada.coluna, entrada.motivo + u'.');
        return r;
    }
    // The reader works on text already decoded by entradaxml, not on the raw bytes.
    QXmlStreamReader xml(entrada.texto);
    bool raizCerta = false;
    bool temCabecalho = false;
    while (!xml.atEnd()) {
        xml.readNext();
        // A DTD token comes before the root, so the file is refused before any element is read.
        if (xml.tokenType() == QXmlStreamReader::DTD) {
            r.erro =
                leituraFalhou(nome, xml, QStringLiteral("o arquivo traz uma declaração DOCTYPE, que não é aceita."));
            return r;
        }
        if (xml.tokenType() != QXmlStreamReader::StartElement)
            continue;
        // Set on each top-level start element, so once a well-formed document is read it tells
        // whether its single root was the SNGPC one. Any other root is skipped whole.
        raizCerta = xml.name() == RaizInventario && xml.namespaceUri() == EspacoSngpc;
        if (!raizCerta) {
            xml.skipCurrentElement();
            continue;
        }
        // A second cabecalho raises the repeat error and its reading then stops. Several corpo
        // elements are allowed, and their items accumulate in the same list.
        while (xml.readNextStartElement()) {
            if (xml.name() == u"cabecalho") {
                if (temCabecalho)
                    xml.raiseError(MsgElementoRepetido.arg(xml.name()));
                temCabecalho = true;
                leCabecalho(xml, a);
            } else if (xml.name() == u"corpo") {
                leCorpo(xml, a);
            } else {
                xml.skipCurrentElement();
            }
        }
    }
    // The whole file is read, so a broken end is caught before anything is used.
    if (xml.hasError()) {
        r.erro = leituraFalhou(nome, xml);
        return r;
    }
    // ISO form only, so a text written day-month-year reads as an invalid date and the file gets
    // MsgFormato.
    a.dataInventario = QDate::fromString(a.data, Qt::ISODate);
    // The date rule is tested only after the shape passes, so a badly shaped file never gets the
    // date message.
    if (!raizCerta || !temCabecalho || a.cnpj.isEmpty() || !a.dataInventario.isValid()) {
        r.erro = MsgFormato;
    } else if (const QString regra = G::verificaDataInventario(a.dataInventario, Clock::today()); !regra.isEmpty()) {
        // The inventory register's rule: the books cannot start after today nor before 2000.
        r.erro = G::recusa(
            {nome, QStringLiteral("data do inventário ") + a.dataInventario.toString(QStringLiteral("dd/MM/yyyy"))},
            regra);
    }
    return r;
}

Leitura le(const QString &caminho)
{
    QFile f(caminho);
    // The message names only the file, not its folder, followed by the system's reason.
    if (!f.open(QIODevice::ReadOnly)) {
        Leitura r;
        r.erro =
            MsgLeitura + FimLinha + FimLinha + QFileInfo(caminho).fileName() + QStringLiteral(": ") + f.errorString();
        return r;
    }
    return leBytes(f.readAll(), QFileInfo(caminho).fileName());
}

QByteArray codificacaoDeclarada(QByteArrayView inicio)
{
    // The declaration is read to its end, however long: blanks before its encoding do not hide it.
    const QByteArrayView semBom = inicio.startsWith("\xef\xbb\xbf") ? inicio.sliced(3) : inicio;
    const qsizetype fim = QByteArray::fromRawData(semBom.data(), semBom.size()).indexOf("?>");
    static const QRegularExpression declaracao(
        QStringLiteral(R"(^\s*<\?xml\s[^>]*encoding\s*=\s*["']([A-Za-z0-9._-]+)["'])"));
    const QRegularExpressionMatch m =
        fim < 0 ? QRegularExpressionMatch() : declaracao.match(QString::fromLatin1(semBom.first(fim)));
    return m.hasMatch() ? m.captured(1).toLatin1() : QByteArray("UTF-8");
}

QString textoDeclarado(const QByteArray &bytes) { return entradaxml::decodifica(bytes, nullptr); }

QString verificaCnpj(const Arquivo &arquivo)
{
    // Both CNPJs are passed through normalizeCpfCnpj first, so the comparison is between their
    // normalized forms.
    if (normalizeCpfCnpj(arquivo.cnpj) == normalizeCpfCnpj(Estabelecimento.NumCpfCnpj))
        return {};
    return MsgOutroCnpj + FormataCPFCNPJ(Estabelecimento.NumCpfCnpj) + QStringLiteral(" - ")
           + Estabelecimento.NomFantasia;
}

Resultado importa(Database &db, const Arquivo &arquivo, const QDateTime &agora, const QString &ip)
{
    Resultado r;

    // The products by their masked registration, the way the register stores it.
    QHash<QString, int> produtos;
    {
        // If two products share a registration, the later insert wins, so the one with the highest
        // SEQ_PRODUTO is used.
        QSqlQuery q = db.exec(QStringLiteral("SELECT NUM_REG_MIN_SAUDE, SEQ_PRODUTO FROM PRODUTO "
                                             "WHERE coalesce(NUM_REG_MIN_SAUDE, '') <> '' ORDER BY SEQ_PRODUTO"));
        while (q.next())
            produtos.insert(q.value(0).toString(), q.value(1).toInt());
    }

    // Every item checked, the same product and batch added up.
    QVector<Linha> linhas;
    QHash<Chave, int> indice;
    for (const Item &i : arquivo.itens) {
        // The file's registration is masked with FormataRegistroMS before the lookup, because the
        // keys are the masked form.
        const auto p = produtos.constFind(FormataRegistroMS(i.registro));
        if (i.registro.isEmpty() || p == produtos.constEnd()) {
            r.erros << linhaErro(i, {});
            continue;
        }
        // The checks run in this order: registration, batch, quantity. Each item is listed at most
        // once, with its first failure.
        const G::Lote lote = G::verificaLote(i.lote);
        if (!lote.aceito()) {
            r.erros << linhaErro(i, lote.recusa);
            continue;
        }
        const G::Quantidade q = G::leQuantidade(i.quantidade, G::Faixa::Inventario);
        if (!q.aceita()) {
            r.erros << linhaErro(i, q.recusa);
            continue;
        }
        const qint64 qtd = q.valor;
        // The key of the batch as it is written (the gate's text, its blanks trimmed as the gate
        // trims them): "L1" and "L1" followed by a no-break space are one row.
        const Chave chave{p.value(), ledger::batchKey(lote.texto)};
        const auto j = indice.constFind(chave);
        // The first item of a key fixes the spelling quoted in messages. Later items add to its
        // quantity and the sum is checked again: 600000 plus 500000 gives 1100000, beyond 999999,
        // and the second item is listed.
        if (j == indice.constEnd()) {
            indice.insert(chave, int(linhas.size()));
            linhas << Linha{p.value(), i.lote, lote.texto, qtd};
        } else {
            Linha &l = linhas[j.value()];
            l.quantidade += qtd;
            if (const QString regra = G::verificaQuantidade(l.quantidade, G::Faixa::Inventario); !regra.isEmpty())
                r.erros << linhaErro(
                    i,
                    QStringLiteral("Somada à do lote %1, que difere só em maiúsculas e acentos: ").arg(l.lote) + regra);
        }
    }
    // With any error, the function returns before a transaction is opened or any row is touched.
    if (!r.erros.isEmpty())
        return r;

    const TEstabelecimento anterior = Estabelecimento;
    try {
        Transaction tx(db);
        // The rows already there keep their key; the ones the file does not name go.
        QHash<Chave, qint64> existentes;
        {
            // Existing rows are keyed by the batchKey of their stored batch, so a row whose batch
            // folds to the same key is updated and keeps its SEQ_INVENTARIO.
            QSqlQuery q = db.exec(QStringLiteral("SELECT SEQ_INVENTARIO, SEQ_PRODUTO, NUM_LOTE FROM INVENTARIO"));
            while (q.next())
                existentes.insert(Chave{q.value(1).toInt(), ledger::batchKey(q.value(2).toString())},
                                  q.value(0).toLongLong());
        }
        // Every row is marked 'N', each written row is set to 'S', and whatever remains 'N' is
        // deleted below; all of this happens inside the transaction.
        db.exec(QStringLiteral("UPDATE INVENTARIO SET SIT_IMPORTADO = 'N'"));
        for (const Linha &l : std::as_const(linhas)) {
            const auto e = existentes.constFind(Chave{l.produto, ledger::batchKey(l.texto)});
            // The batch as the ledger keeps it (the inventory register's way).
            if (e != existentes.constEnd())
                db.run(QStringLiteral("UPDATE INVENTARIO SET NUM_LOTE = ?, QTD_PRODUTO = ?, SIT_IMPORTADO = 'S' "
                                      "WHERE SEQ_INVENTARIO = ?"),
                       {l.texto, l.quantidade, e.value()});
            else
                db.run(QStringLiteral("INSERT INTO INVENTARIO (SEQ_PRODUTO, NUM_LOTE, QTD_PRODUTO, SIT_IMPORTADO) "
                                      "VALUES (?, ?, ?, 'S')"),
                       {l.produto, l.texto, l.quantidade});
        }
        db.exec(QStringLiteral("DELETE FROM INVENTARIO WHERE SIT_IMPORTADO = 'N'"));

        // The confirmation dates the establishment and the items (the ledger books an inventory on
        // its date) and rebuilds the ledger.
        Inventario::confirma(db, arquivo.dataInventario, false);
        // Set after confirma, which clears this flag.
        Estabelecimento.SitInventarioAceito = true;
        gravaTransmissao(
            db, arquivo.dataInventario,
            QString::fromLatin1(QCryptographicHash::hash(arquivo.bytes, QCryptographicHash::Md5).toHex().toUpper()),
            textoDeclarado(arquivo.bytes), agora, ip);
        tx.commit();
    } catch (...) {
        Estabelecimento = anterior;
        throw;
    }
    // Reached only after a successful commit; on failure the flag is left as it was.
    Sistema.DadosAlterados = true;
    return r;
}

} // namespace Importar_inventario_xml
