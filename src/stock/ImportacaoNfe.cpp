/*
 * Imports an electronic invoice (NF-e) into the stock books. classifica decides the operation from
 * which party is the establishment, and leLinhas turns each item's batches into screen rows
 * through montaLinhas. Rows with the same key are merged, and rows are marked as already imported
 * by comparing their key text with the items of an earlier note carrying the same NF-e key.
 * verificaDatas and importa then check the dates and batches and write the person, the note and
 * the new items inside one StockUnitOfWork. The key built by chaveItem is shared state: rows and
 * stored items are compared only through it, or through chaveAntiga for items written without a
 * bar code.
 */
#include "stock/ImportacaoNfe.h"

#include "frame/Funcoes.h"
#include "frame/global.h"
#include "platform/Clock.h"
#include "platform/db/Database.h"
#include "stock/LedgerDates.h"
#include "stock/MovementNote.h"
#include "stock/StockUnitOfWork.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <cmath>

namespace nfe {

QString MsgCnpjNaoCadastrado(const QString &documento)
{
    return QStringLiteral("CNPJ ") + documento
           + QStringLiteral(" não cadastrado. Clique no botão (+) para adicioná-lo");
}

QString MsgCodigosNaoCadastrados(int quantidade)
{
    // Paragraphs are separated by "\n\r" pairs, the same break the module's other messages use.
    const QString q = QStringLiteral("\n\r");
    return QStringLiteral("Foram encontrados ") + QString::number(quantidade)
           + QStringLiteral(" produto(s) - assinalado(s) em vermelho - com CÓDIGO DE BARRAS não cadastrado ou "
                            "cancelado no QUIVAREL.")
           + q + q
           + QStringLiteral("Os medicamentos listados na cor verde, significa que o seu código de barra já está "
                            "cadastrado no QUIVAREL, de modo que tais medicamentos já estão aptos a serem importados "
                            "através da NFe;")
           + q + q
           + QStringLiteral("Os medicamentos listados em vermelho significa que o seu código de barra não está "
                            "cadastrado ou está cancelado")
           + q
           + QStringLiteral("no QUIVAREL. Caso tais medicamentos sejam da classe terapêutica \"Antimicrobiano\" ou "
                            "\"Sujeito a controle especial\",")
           + q
           + QStringLiteral("efetue um duplo clique em cada um deles para cadastrá-los ou remover o cancelamento, "
                            "possibilitando")
           + q + QStringLiteral("assim a sua importação.") + q + q
           + QStringLiteral("Para cada medicamento impresso na NFe, não esqueça de verificar se o número do lote "
                            "impresso na NFe coincide com")
           + q
           + QStringLiteral("o número do lote impresso na embalagem do medicamento. Caso encontre alguma divergência, "
                            "basta clicar sobre o lote")
           + q + QStringLiteral("incorreto, fazer a correção e pressionar <Enter> para salvar.");
}

// ---- Classification ---------------------------------------------------------------------------------

Classificacao classifica(const Nota &nota, const QString &proprio)
{
    Classificacao c;
    // Only the establishment's document is normalized here; the note's documents are compared with
    // it as the note gives them.
    const QString own = normalizeCpfCnpj(proprio);
    const QString emi = nota.emitente.documento;
    const QString dest = nota.destinatario.documento;
    // The emitter is checked first, so when both documents are missing the message names the
    // emitter.
    for (const Parte *p : {&nota.emitente, &nota.destinatario})
        if (p->documento.isEmpty()) {
            c.erro = (p == &nota.emitente ? QStringLiteral("O emitente") : QStringLiteral("O destinatário"))
                     + MsgSemDocumento;
            return c;
        }
    // The first eight characters of a CNPJ are the company root shared by all its branches, so a
    // matching root marks a transfer between branches.
    const auto raiz = [](const QString &d) { return d.left(8); };
    // A note issued by someone else to the establishment is an entry. A CNPJ (not a CPF) with the
    // same root gives EPT/FIL; anything else gives EPC/FOR. Example: own 12345678000199 and
    // emitter 12345678000270 share the root 12345678, so the result is EPT.
    if (emi != own && dest == own) {
        const bool filial = !nota.emitente.cpf && raiz(emi) == raiz(own);
        c.operacao = filial ? QStringLiteral("Entrada por Transferência") : QStringLiteral("Entrada por Compra");
        c.codigo = filial ? QStringLiteral("EPT") : QStringLiteral("EPC");
        c.categoria = filial ? QStringLiteral("FIL") : QStringLiteral("FOR");
        c.outroEmitente = true;
    } else if (emi == own) {
        const bool filial = !nota.destinatario.cpf && raiz(dest) == raiz(own);
        c.operacao = filial ? QStringLiteral("Saída por Transferência") : QStringLiteral("Saída por Devolução");
        c.codigo = filial ? QStringLiteral("SPT") : QStringLiteral("SPD");
        c.categoria = filial ? QStringLiteral("FIL") : QStringLiteral("FOR");
        c.outroEmitente = false;
        c.escolheOperacao = !filial;
    } else {
        c.erro = MsgForaDoCnpj + FormataCPFCNPJ(own);
        return c;
    }
    // Checked last so that it overrides any classification made above, including the emi == own
    // case. The reset clears the operation and keeps only this error.
    if (emi == dest) {
        c = {};
        c.erro = MsgMesmoCnpj;
    }
    return c;
}

const Parte &outraParte(const Nota &nota, const Classificacao &c)
{
    // The party that is not the establishment: the emitter on entries, the recipient on exits.
    return c.outroEmitente ? nota.emitente : nota.destinatario;
}

QString tipoMovimento(const QString &codigo)
{
    // Returns "E" or "S" only for a kind kept in the note table. An unknown code, or a kind of
    // another table, gives empty text, which importa refuses.
    const movement::Kind *k = movement::kindOf(codigo);
    if (!k || QString::fromLatin1(k->table) != QLatin1String(movement::kNoteTable))
        return {};
    return k->direction == movement::Direction::In ? QStringLiteral("E") : QStringLiteral("S");
}

// ---- Screen rows -------------------------------------------------------------------------------------

QString situacaoTexto(const Linha &l)
{
    // The first condition that holds wins: no registration, already imported, refused quantity,
    // zero quantity, expiry that is not a date, and otherwise not yet imported.
    if (l.situacao == SitNao)
        return l.barraAmbigua ? MsgBarraAmbigua : QStringLiteral("s/ cadastro");
    if (l.situacao == SitMig)
        return QStringLiteral("Importado");
    if (!l.recusaQuantidade.isEmpty())
        return l.recusaQuantidade;
    if (l.qtd <= 0)
        return MsgLoteSemQuantidade;
    // The expiry text is stripped of control characters and cut to 20 characters before it is
    // shown.
    if (!l.validade.isValid())
        return MsgValidadeInvalida.arg(importgate::semControles(l.validadeTexto).left(20));
    return QStringLiteral("Não Importado");
}

namespace {
QString formaColuna(const QString &texto, int tamanho)
{
    // Cuts the text to the column size instead of refusing it, so a long value always fits the
    // column it is stored in.
    return importgate::textoColuna(texto, tamanho, importgate::Excesso::Corta).texto;
}
// An invalid date becomes empty text, so every undated batch of a code falls in the same key slot.
QString chaveValidade(const QDate &validade) { return validade.isValid() ? validade.toString(Qt::ISODate) : QString(); }
// The batch is cut to its column first and then normalized by ledger::batchKey, so batches compare
// here the way the ledger compares them.
QString formaLote(const QString &lote) { return ledger::batchKey(formaColuna(lote, kTamanhoLoteNfe)); }

// The key items were stored with before the whole code and the bar code were kept: the digits of the
// code, the batch and the expiry (in the forms ChaveItem gives them: a batch stored whole by an
// earlier version is known by its cut form too).
QString chaveAntiga(const QString &codProduto, const QString &lote, const QString &validade)
{
    // The parts are joined with the \x1f separator, as in chaveItem. The expiry goes through
    // dataNfe, so a stored date and the invoice's text give the same form.
    return codProduto + u'\x1f' + formaLote(lote) + u'\x1f' + chaveValidade(dataNfe(validade));
}
} // namespace

ChaveItem chaveItem(const QString &codigo, const QString &codBarra, const QString &lote, const QString &validade)
{
    // Each part is cut to its column size. The same cut form is what importa stores in
    // COD_ITEM_NFE, COD_BARRA_NFE and NUM_LOTE_NFE, so a stored item read back by chavesDaNota
    // rebuilds this same text.
    ChaveItem k;
    k.codigo = formaColuna(codigo, kTamanhoCodigoNfe);
    k.codBarra = formaColuna(codBarra, kTamanhoBarraNfe);
    k.lote = formaColuna(lote, kTamanhoLoteNfe);
    k.validade = dataNfe(validade);
    k.texto =
        k.codigo + u'\x1f' + k.codBarra + u'\x1f' + ledger::batchKey(k.lote) + u'\x1f' + chaveValidade(k.validade);
    return k;
}

namespace {
// The bar code each item is booked by: its own; for an item without one (no GTIN) the one bar code
// the items of the same whole code carry in the invoice (a bonus line listed apart from the sold
// one); none when they carry none, or several (`ambigua`): which medicine it is cannot be told then.
struct Barra
{
    QString codigo;
    bool ambigua = false;
};
QVector<Barra> codigosDeBarra(const Nota &nota)
{
    // First pass: the first bar code seen for a code is recorded. A later, different one clears
    // the entry, and the empty value then means "several".
    QHash<QString, QString> unico; // code -> its one bar code; empty when it has several
    for (const Item &it : nota.itens)
        if (!it.codBarra.isEmpty()) {
            const auto c = unico.constFind(it.codigo);
            if (c == unico.cend())
                unico.insert(it.codigo, it.codBarra);
            else if (c.value() != it.codBarra)
                unico[it.codigo].clear();
        }
    // Second pass: one entry per item, at the item's own index, which montaLinhas relies on
    // through barras[i]. Example: code X with bar code B plus a line of X without one gives B to
    // both. If X also carried C, the bare line gets empty text and ambigua set. A code never
    // carrying a bar code is absent from unico and gets an empty, non-ambiguous entry.
    QVector<Barra> r;
    r.reserve(nota.itens.size());
    for (const Item &it : nota.itens) {
        const auto c = unico.constFind(it.codigo);
        if (!it.codBarra.isEmpty())
            r.append({it.codBarra, false});
        else if (c == unico.cend())
            r.append(Barra{});
        else
            r.append({c.value(), c.value().isEmpty()});
    }
    return r;
}
} // namespace

Leitura montaLinhas(const Nota &nota, const std::function<Medicamento(const QString &)> &medicamento,
                    const std::function<bool(const Linha &)> &importado, bool distribuidor)
{
    Leitura r;
    QHash<QString, qsizetype> porChave; // item key -> row
    QSet<qsizetype> textosEmprestados;  // rows whose texts came from an item without its own bar code
    QSet<QString> descartadas;          // keys of the antimicrobials a distributor drops
    QHash<QString, Medicamento> medicamentos;
    const QVector<Barra> barras = codigosDeBarra(nota);
    for (qsizetype i = 0; i < nota.itens.size(); ++i) {
        const Item &it = nota.itens[i];
        const QString &codBarra = barras[i].codigo;
        const bool barraPropria = !it.codBarra.isEmpty();
        // Only the digits of the whole code are kept and read as a number, so "AB-00123" becomes
        // "123". No digits, or a value beyond qlonglong, leaves codProduto empty.
        QString digitos;
        for (const QChar ch : it.codigo)
            if (ch.isDigit())
                digitos += ch;
        bool ok = false;
        const qlonglong cod = digitos.toLongLong(&ok);
        const QString codProduto = ok ? QString::number(cod) : QString();
        for (const Lote &lote : it.lotes) {
            const ChaveItem k = chaveItem(it.codigo, codBarra, lote.numero, lote.validade);
            const QString &chave = k.texto;
            // Once a key has been dropped for a distributor, later batches with the same key are
            // dropped too, before they could start a new row.
            if (descartadas.contains(chave))
                continue;
            // Zero is read here and told apart from a refusal: such a row shows "Qtde. 0".
            const importgate::Quantidade q = importgate::leQuantidade(lote.quantidade, importgate::Faixa::Inventario);
            // A batch whose expiry is not a date is a row of its own: merged, its quantity would take
            // the expiry the user types for another.
            const auto achada = k.validade.isValid() ? porChave.constFind(chave) : porChave.cend();
            // Merging keeps the first refusal. While none has been seen, quantities are added and
            // the sum is checked against the Inventario range again, so two acceptable parts whose
            // total exceeds it are refused.
            if (achada != porChave.cend()) {
                Linha &l = r.linhas[achada.value()];
                if (l.recusaQuantidade.isEmpty() && !q.aceita())
                    l.recusaQuantidade = q.recusa;
                if (l.recusaQuantidade.isEmpty()) {
                    l.qtd += q.valor;
                    l.recusaQuantidade = importgate::verificaQuantidade(l.qtd, importgate::Faixa::Inventario);
                }
                // The row shows the item that carries the bar code, not a bonus line without one.
                if (barraPropria && textosEmprestados.remove(achada.value())) {
                    l.desProduto = it.descricao;
                    l.unidade = it.unidade;
                    l.registroMs = it.registroMs;
                }
                continue;
            }
            // numLote and loteNfe both start as the invoice's batch. importa books numLote through
            // verificaLote, while the key keeps the invoice's form.
            Linha l;
            l.codProduto = codProduto;
            l.codigoNfe = it.codigo;
            l.numLote = lote.numero;
            l.loteNfe = lote.numero;
            l.codBarra = codBarra;
            l.numFatura = nota.numero;
            l.desProduto = it.descricao;
            l.unidade = it.unidade;
            l.qtd = q.valor;
            l.recusaQuantidade = q.recusa;
            l.validadeTexto = lote.validade;
            l.validade = k.validade;
            l.registroMs = it.registroMs;
            l.chave = k;
            l.barraAmbigua = barras[i].ambigua;
            // Each bar code is looked up once per reading through the medicamentos cache. A row
            // with no bar code keeps a default Medicamento and is not looked up.
            Medicamento m;
            if (!codBarra.isEmpty()) {
                auto cache = medicamentos.constFind(codBarra);
                if (cache == medicamentos.cend())
                    cache = medicamentos.insert(codBarra, medicamento(codBarra));
                m = cache.value();
            }
            // Ambiguous rows are not counted as unregistered; situacaoTexto and
            // resumoNaoImportados report them under their own reason.
            if (m.seq <= 0) {
                l.situacao = SitNao;
                if (!l.barraAmbigua)
                    ++r.naoCadastrados;
            } else {
                // A distributor drops a medicine of class "1" entirely, and its key is remembered,
                // before the row is counted or compared with the earlier import.
                if (distribuidor && m.classe == QLatin1String("1")) {
                    descartadas.insert(chave);
                    continue;
                }
                l.situacao = SitSim;
                l.seqProduto = m.seq;
                // importado is empty when there is no earlier note; leLinhas gives one only then.
                if (importado && importado(l)) {
                    l.situacao = SitMig;
                    ++r.jaImportados;
                }
            }
            // r.linhas.size() before the append is the index of the row being added.
            if (!barraPropria && !codBarra.isEmpty())
                textosEmprestados.insert(r.linhas.size());
            // Only dated rows are indexed, so only they can receive later batches; this matches
            // the lookup above.
            if (k.validade.isValid())
                porChave.insert(chave, r.linhas.size());
            r.linhas.append(l);
        }
    }
    return r;
}

// ---- Database --------------------------------------------------------------------------------------

namespace {
// A null QVariant typed as QDate, so the driver binds a date-typed null instead of an untyped one.
QVariant dataOuNulo(const QDate &d) { return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate)); }

// The keys of the items of note `seq`, to tell which rows it holds already. The writer keeps the
// batch and expiry as the invoice gave them beside the booked ones, which the user may have
// corrected; an item without them (written before, or by another window) is known by the booked
// ones. An item written before the whole code and the bar code were kept is known by its earlier
// key: every row it may stand for is taken as imported, so a re-import never books it twice. Read
// once per reading or import, so a large invoice is not searched item by item.
struct ChavesDaNota
{
    QSet<QString> chaves, antigas;
    bool contem(const Linha &l) const
    {
        // A row counts as stored when its current key is among the stored items' keys, or when its
        // earlier-form key matches an item stored without a bar code.
        return chaves.contains(l.chave.texto)
               || antigas.contains(chaveAntiga(l.codProduto, l.loteNfe, l.validadeTexto));
    }
};
ChavesDaNota chavesDaNota(Database &db, qint64 seq)
{
    ChavesDaNota r;
    // With no earlier note both sets stay empty, so every row is treated as new.
    if (seq <= 0)
        return r;
    // When NUM_LOTE_NFE is null, the booked batch and expiry stand in for the invoice's. Otherwise
    // the invoice's own values are used, whatever correction was booked.
    QSqlQuery q = db.exec(QStringLiteral("SELECT COALESCE(COD_PRODUTO_NFE, ''), COD_ITEM_NFE, COD_BARRA_NFE, "
                                         "CASE WHEN NUM_LOTE_NFE IS NULL THEN NUM_LOTE_PRODUTO ELSE NUM_LOTE_NFE END, "
                                         "CASE WHEN NUM_LOTE_NFE IS NULL THEN DAT_VALIDADE ELSE DAT_VALIDADE_NFE END "
                                         "FROM NOTA_FISCAL_ITEM WHERE SEQ_NOTA_FISCAL = ?"),
                          {seq});
    while (q.next()) {
        // Only the first ten characters of the expiry are kept, so a stored date with a time part
        // still parses as a date in dataNfe.
        const QString lote = q.value(3).toString(), validade = q.value(4).toString().left(10);
        // A null COD_BARRA_NFE marks an item written in the earlier form, which can be matched
        // only by chaveAntiga.
        if (q.value(2).isNull())
            r.antigas.insert(chaveAntiga(q.value(0).toString(), lote, validade));
        else
            r.chaves.insert(chaveItem(q.value(1).toString(), q.value(2).toString(), lote, validade).texto);
    }
    return r;
}
} // namespace

Medicamento medicamentoPorCodigo(Database &db, const QString &codBarra)
{
    // Only the lowest SEQ_PRODUTO whose SIT_CANCELADO is null, empty or 'N' counts. No such
    // product gives a default Medicamento.
    QSqlQuery q = db.exec(QStringLiteral("SELECT SEQ_PRODUTO, TIP_CLASSE_TERAPEUTICA FROM PRODUTO WHERE COD_BARRA = ? "
                                         "AND COALESCE(SIT_CANCELADO, 'N') IN ('', 'N') ORDER BY SEQ_PRODUTO"),
                          {codBarra});
    if (!q.next())
        return {};
    return {q.value(0).toInt(), q.value(1).toString()};
}

// By the document whatever the category the supplier and branch register gave it since (a supplier
// set to "Laboratório" is the same company); one of `categoria` first.
int pessoaExistente(Database &db, const QString &categoria, const QString &documento)
{
    // Only legal-entity categories other than 'EST' are searched. The boolean sort puts
    // `categoria` first, then the lowest NUM_PESSOA. No match yields an invalid scalar, which
    // becomes 0.
    return db
        .scalar(QStringLiteral("SELECT NUM_PESSOA FROM PESSOA WHERE NUM_CPF_CNPJ = ? AND COD_CATEGORIA_PESSOA IN "
                               "(SELECT COD_CATEGORIA_PESSOA FROM CATEGORIA_PESSOA WHERE TIP_PESSOA = 'J' "
                               "AND COD_CATEGORIA_PESSOA <> 'EST') "
                               "ORDER BY COD_CATEGORIA_PESSOA = ? DESC, NUM_PESSOA"),
                {documento, categoria})
        .toInt();
}

NotaExistente notaExistente(Database &db, const QString &chave)
{
    // When several notes carry the key, the lowest SEQ_NOTA_FISCAL wins. The ledger date comes
    // from the ledger's note-date expression, cut to ten characters and read as ISO.
    QSqlQuery q = db.exec(QStringLiteral("SELECT n.SEQ_NOTA_FISCAL, n.COD_TIPO_OPERACAO_NF, n.DAT_OPERACAO, n.DAT_NF, "
                                         "substr(%1, 1, 10) FROM NOTA_FISCAL n WHERE n.ID_NFE = ? "
                                         "ORDER BY n.SEQ_NOTA_FISCAL")
                              .arg(ledger::noteDateExpression(QStringLiteral("n"))),
                          {chave});
    // No note with the key gives a default NotaExistente; callers treat seq <= 0 as "none".
    if (!q.next())
        return {};
    return {q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toDate(), q.value(3).toDate(),
            QDate::fromString(q.value(4).toString(), Qt::ISODate)};
}

bool podeCadastrarParte(const Parte &p)
{
    // A name is required. A municipality may be missing, but when given it must read as an
    // integer.
    bool ok = true;
    if (!p.endereco.municipio.isEmpty())
        p.endereco.municipio.toInt(&ok);
    return ok && !p.nome.isEmpty();
}

Leitura leLinhas(Database &db, const Nota &nota, qint64 notaAnterior, bool distribuidor)
{
    // importado stays empty without an earlier note, so montaLinhas skips the check. The lambda
    // holds chaves by reference, which lives until montaLinhas returns.
    std::function<bool(const Linha &)> importado;
    const ChavesDaNota chaves = chavesDaNota(db, notaAnterior);
    if (notaAnterior > 0)
        importado = [&](const Linha &l) { return chaves.contem(l); };
    return montaLinhas(
        nota, [&](const QString &cod) { return medicamentoPorCodigo(db, cod); }, importado, distribuidor);
}

QString recusaOperacao(const Importacao &imp, const NotaExistente &anterior)
{
    // A refusal is made only when an earlier note of the same key exists under a different
    // operation code.
    if (anterior.seq <= 0 || anterior.codigo == imp.codigo)
        return {};
    // Each code is named by its kind's label for the note's category when one exists. The code
    // itself is stripped of control characters and cut to ten characters.
    const auto nome = [&](const QString &codigo) {
        const movement::Kind *k = movement::kindOfNote(codigo, imp.classificacao.categoria);
        return (k ? QString::fromUtf8(k->label) + QStringLiteral(" (") : QStringLiteral("("))
               + importgate::semControles(codigo).left(10) + u')';
    };
    return MsgOperacaoDiferente.arg(nome(anterior.codigo), nome(imp.codigo));
}

QString categoriaDaNota(Database &db, const Importacao &imp)
{
    // The category of the registered other party wins. With no registered party (0) the second
    // query finds nothing, and the classification's category is used.
    const int pessoa =
        pessoaExistente(db, imp.classificacao.categoria, outraParte(imp.nota, imp.classificacao).documento);
    const QVariant categoria =
        db.scalar(QStringLiteral("SELECT COD_CATEGORIA_PESSOA FROM PESSOA WHERE NUM_PESSOA = ?"), {pessoa});
    return pessoa > 0 && categoria.isValid() ? categoria.toString() : imp.classificacao.categoria;
}

QDate dataDoLivro(const Importacao &imp, const NotaExistente &anterior, const QString &categoria)
{
    // An earlier note's ledger date always wins, so a re-import is checked against the date
    // already booked.
    if (anterior.seq > 0)
        return anterior.dataLivro;
    // For a new note, the kind's ledger date picks the issue date when it is DAT_NF; otherwise, or
    // for an unknown kind, the movement date is used.
    const movement::Kind *k = movement::kindOfNote(imp.codigo, categoria);
    const bool pelaNota = k && QLatin1String(k->ledgerDate) == QLatin1String("DAT_NF");
    return pelaNota ? imp.nota.emissao : imp.dataMovimentacao;
}

bool enviaDataEmissao(const QString &codigo, const QString &categoria)
{
    const movement::Kind *k = movement::kindOfNote(codigo, categoria);
    return k && QLatin1String(k->transmittedDate) == QLatin1String("DAT_NF");
}

QString hintDataMovimentacao(const QString &codigo, const QString &categoria)
{
    return enviaDataEmissao(codigo, categoria) ? HintDataEmissao : HintDataMovimentacao;
}

importgate::AvaliacaoData verificaDatas(Database &db, const Importacao &imp, const NotaExistente &anterior,
                                        const importgate::Datas &datas, const QString &arquivo)
{
    importgate::AvaliacaoData a;
    const importgate::Local local{QFileInfo(arquivo).fileName(), {}};
    // Checked in this order, each refusal ending the check: the movement date is a date, it is not
    // after today, the issue date is a date, and for entries receipt is not before issue. Only the
    // issue-date refusal carries the file's name.
    if (!imp.dataMovimentacao.isValid()) {
        a.recusa = MsgDataTransacaoInvalida;
        return a;
    }
    if (imp.dataMovimentacao > datas.hoje) {
        a.recusa = MsgDataFutura;
        return a;
    }
    if (!imp.nota.emissao.isValid()) {
        a.recusa = importgate::recusa(local, MsgEmissaoInvalida);
        return a;
    }
    // The direction comes from the operation code alone, without the category.
    const movement::Kind *k = movement::kindOf(imp.codigo);
    if (k && k->direction == movement::Direction::In && imp.dataMovimentacao < imp.nota.emissao) {
        a.recusa = MsgRecebimentoAntesEmissao;
        return a;
    }
    // The kind the books will give the note: from the person it names, a registered one whatever
    // category the invoice suggests.
    const QString categoria = categoriaDaNota(db, imp);
    const QDate livro = dataDoLivro(imp, anterior, categoria);
    a = importgate::verificaDataMovimento(db, imp.codigo, livro, datas);
    // Which date failed: the issue date, when it is the one ANVISA receives, or the earlier note's.
    if (!a.recusa.isEmpty()) {
        QString qual;
        if (anterior.seq > 0)
            qual = QStringLiteral("Nota Fiscal já importada em ") + livro.toString(QStringLiteral("dd/MM/yyyy"))
                   + QStringLiteral(" (data enviada à Anvisa).\n\r");
        else if (enviaDataEmissao(imp.codigo, categoria))
            qual = QStringLiteral("Data Emissão ") + livro.toString(QStringLiteral("dd/MM/yyyy"))
                   + QStringLiteral(" (nesta operação, a data enviada à Anvisa).\n\r");
        a.recusa = qual + a.recusa;
    }
    return a;
}

QString resumoNaoImportados(const QVector<Linha> &linhas)
{
    int semCadastro = 0, ambigua = 0, zero = 0, invalida = 0, validade = 0;
    // Each row that is neither imported nor importable is counted under one reason: ambiguous
    // first, then unregistered or without a bar code, invalid quantity, zero, and expiry. Example:
    // two unregistered rows and one zero row give "3 item(ns) ...: 2 sem cadastro (...); 1 com
    // quantidade 0.".
    for (const Linha &l : linhas) {
        if (l.situacao == SitMig || l.importavel())
            continue;
        if (l.barraAmbigua)
            ++ambigua;
        else if (l.situacao == SitNao || l.codBarra.isEmpty())
            ++semCadastro;
        else if (!l.recusaQuantidade.isEmpty())
            ++invalida;
        else if (l.qtd <= 0)
            ++zero;
        else
            ++validade;
    }
    const int total = semCadastro + ambigua + zero + invalida + validade;
    // Empty when every row is imported or importable, so callers append nothing.
    if (total == 0)
        return {};
    QStringList motivos;
    if (semCadastro > 0)
        motivos << QString::number(semCadastro)
                       + QStringLiteral(" sem cadastro (código de barras não cadastrado ou cancelado)");
    if (ambigua > 0)
        motivos << QString::number(ambigua)
                       + QStringLiteral(" sem código de barras, sob um código de produto com mais de um na nota");
    if (zero > 0)
        motivos << QString::number(zero) + QStringLiteral(" com quantidade 0");
    if (invalida > 0)
        motivos << QString::number(invalida) + QStringLiteral(" com quantidade inválida");
    if (validade > 0)
        motivos << QString::number(validade) + QStringLiteral(" com validade que não é uma data");
    return QString::number(total) + QStringLiteral(" item(ns) da Nota Fiscal não foram importados: ")
           + motivos.join(QStringLiteral("; ")) + u'.';
}

QString MsgResultadoImportacao(const ResultadoImportacao &r, const QString &movimento, const QVector<Linha> &linhas)
{
    QString texto = movimento;
    // With no item written, the success text is replaced. The note about the moved file is added
    // only when the move itself succeeded.
    if (r.itensGravados == 0) {
        texto = MsgNadaAcrescentado;
        if (movimento == MsgSucessoMovido)
            texto += QStringLiteral("\n\r\n\r") + MsgArquivoMovido;
    }
    const QString resumo = resumoNaoImportados(linhas);
    if (!resumo.isEmpty())
        texto += QStringLiteral("\n\r\n\r") + resumo;
    return texto;
}

ResultadoImportacao importa(Database &db, const Importacao &imp, const QString &arquivo)
{
    // Only an operation code of a note-table kind may be written.
    if (tipoMovimento(imp.codigo).isEmpty())
        throw Error(MsgNfeInvalida);
    const QString nomeArquivo = QFileInfo(arquivo).fileName();
    const auto recusada = [&](const QString &onde, const QString &regra) {
        return importgate::ImportacaoRecusada(importgate::recusa({nomeArquivo, onde}, regra));
    };

    // The gate, before anything is written, inside the write's transaction: no other import of the
    // key can come between the look-up and the note.
    StockUnitOfWork unit(db);
    const NotaExistente anterior = notaExistente(db, imp.nota.chave);
    const QString operacao = recusaOperacao(imp, anterior);
    if (!operacao.isEmpty())
        throw recusada({}, operacao);
    // The establishment's dates are read again here, not taken from the reading.
    const importgate::AvaliacaoData datas = verificaDatas(db, imp, anterior, importgate::datasAtuais(), arquivo);
    if (!datas.aceita())
        throw importgate::ImportacaoRecusada(datas.recusa);
    // Rows still waiting for their expiry: one that shares its key with a row imported now could
    // never be imported after it (the invoice's expiry, not a date, is stored as none).
    QHash<QString, QString> aguardaValidade; // key -> the expiry as written
    // These rows are importable except for their expiry.
    for (const Linha &l : imp.linhas)
        if (l.situacao == SitSim && !l.codBarra.isEmpty() && l.recusaQuantidade.isEmpty() && l.qtd > 0
            && !l.validade.isValid())
            aguardaValidade.insert(l.chave.texto, l.validadeTexto);
    QVector<QString> lotes(imp.linhas.size());
    int importaveis = 0;
    bool jaImportada = false;
    for (qsizetype i = 0; i < imp.linhas.size(); ++i) {
        const Linha &l = imp.linhas[i];
        // Any row imported before is remembered, so a note whose rows are all stored already is
        // not refused below.
        jaImportada = jaImportada || l.situacao == SitMig;
        if (!l.importavel())
            continue;
        ++importaveis;
        const QString item =
            QStringLiteral("item ") + l.desProduto.left(60) + QStringLiteral(" (lote ") + l.loteNfe.left(30) + u')';
        // Each importable row's batch, as corrected, is checked before anything is written. The
        // first failing row refuses the whole import.
        const importgate::Lote lote = importgate::verificaLote(l.numLote);
        if (!lote.aceito())
            throw recusada(item, lote.recusa);
        const auto irma = aguardaValidade.constFind(l.chave.texto);
        if (irma != aguardaValidade.cend())
            throw recusada(item, MsgValidadeIrma.arg(importgate::semControles(irma.value()).left(20)));
        lotes[i] = lote.texto;
    }
    // Nothing importable and nothing imported before: refused, with the summary of why each row
    // was left out.
    if (importaveis == 0 && !jaImportada)
        throw recusada({}, MsgNadaAImportar + QStringLiteral("\n\r") + resumoNaoImportados(imp.linhas));

    // Column sizes come from the database; texto cuts each value to them.
    importgate::TamanhoColunas tamanho(db);
    const auto texto = [&](const QString &t, const char *tabela, const char *coluna) {
        return importgate::textoColuna(t, tamanho(QLatin1String(tabela), QLatin1String(coluna)),
                                       importgate::Excesso::Corta)
            .texto;
    };
    const Parte &parte = outraParte(imp.nota, imp.classificacao);
    const QDateTime agora = Clock::now();
    ResultadoImportacao r;

    // The other party is looked up by document. When absent, it is added under the
    // classification's category, with a null municipality when that is not an integer.
    int pessoa = pessoaExistente(db, imp.classificacao.categoria, parte.documento);
    if (pessoa <= 0) {
        bool ok = false;
        const int municipio = parte.endereco.municipio.toInt(&ok);
        QSqlQuery q = db.exec(
            QStringLiteral("INSERT INTO PESSOA (NUM_CPF_CNPJ, COD_CATEGORIA_PESSOA, NOM_PESSOA, DES_LOGRADOURO, "
                           "DES_NUMERO, DES_BAIRRO, COD_MUNICIPIO, NUM_FONE, DAT_INCLUSAO, SIT_CANCELADO) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'N')"),
            {parte.documento, imp.classificacao.categoria, texto(parte.nome, "PESSOA", "NOM_PESSOA"),
             texto(parte.endereco.logradouro, "PESSOA", "DES_LOGRADOURO"),
             texto(parte.endereco.numero, "PESSOA", "DES_NUMERO"), texto(parte.endereco.bairro, "PESSOA", "DES_BAIRRO"),
             ok ? QVariant(municipio) : QVariant(), texto(FormataTelefone(parte.endereco.fone), "PESSOA", "NUM_FONE"),
             agora});
        pessoa = q.lastInsertId().toInt();
    }

    const QString numNf = texto(imp.nota.numero, "NOTA_FISCAL", "NUM_NF");
    // One NF-e key is one note: the earlier import's, whoever it names now.
    r.seqNota = anterior.seq;
    // The note of an earlier import is tracked as existing; a new note is tracked as new.
    if (r.seqNota > 0) {
        unit.track(StockUnitOfWork::Document::Note, r.seqNota);
    } else {
        QSqlQuery q =
            db.exec(QStringLiteral("INSERT INTO NOTA_FISCAL (COD_TIPO_OPERACAO_NF, ID_NFE, NUM_PESSOA, NUM_NF, DAT_NF, "
                                   "DAT_OPERACAO, DAT_INCLUSAO) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                    {imp.codigo, imp.nota.chave, pessoa, numNf, dataOuNulo(imp.nota.emissao),
                     dataOuNulo(imp.dataMovimentacao), agora});
        r.seqNota = q.lastInsertId().toLongLong();
        unit.trackNew(StockUnitOfWork::Document::Note, r.seqNota);
    }

    // Read after the note is resolved, so rows stored by an earlier import, or by another window,
    // are skipped. A new note has no items yet.
    const ChavesDaNota existentes = chavesDaNota(db, r.seqNota);
    int jaNaNota = 0;
    for (qsizetype i = 0; i < imp.linhas.size(); ++i) {
        const Linha &l = imp.linhas[i];
        if (!l.importavel())
            continue;
        // Rows already on the note are not written again; they are counted in jaGravados.
        if (existentes.contem(l)) {
            ++jaNaNota;
            continue;
        }
        // The booked batch and expiry are stored beside the invoice's cut key parts, which
        // chavesDaNota reads back to rebuild the key.
        db.exec(QStringLiteral("INSERT INTO NOTA_FISCAL_ITEM (SEQ_NOTA_FISCAL, COD_PRODUTO_NFE, SEQ_PRODUTO, "
                               "NUM_LOTE_PRODUTO, QTD_PRODUTO, DAT_VALIDADE, NUM_LOTE_NFE, DAT_VALIDADE_NFE, "
                               "COD_ITEM_NFE, COD_BARRA_NFE, DAT_INCLUSAO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {r.seqNota, l.codProduto, l.seqProduto, lotes[i], l.quantidade(), dataOuNulo(l.validade), l.chave.lote,
                 dataOuNulo(l.chave.validade), l.chave.codigo, l.chave.codBarra, agora});
        ++r.itensGravados;
        // A box fills the unit of a medicine that has none, as the movement windows do.
        if (l.unidade.toUpper() == QLatin1String("CX"))
            db.exec(QStringLiteral("UPDATE PRODUTO SET COD_UNIDADE_MEDIDA = 1 WHERE SEQ_PRODUTO = ? AND "
                                   "COD_UNIDADE_MEDIDA IS NULL"),
                    {l.seqProduto});
    }
    r.jaGravados = jaNaNota;
    // Commit comes before the change flag is set, so the flag is raised only for data that was
    // actually kept.
    unit.commit();
    Sistema.DadosAlterados = true;
    return r;
}

QString MsgEstoqueNfe(const InsufficientStock &e, const QVector<Linha> &linhas)
{
    // Each medicine and batch named once, the batch compared as the ledger compares it: a large
    // invoice short in many batches is not searched row by row for each.
    QHash<QString, QString> nomes;
    // Medicines are keyed by product plus the ledger's batch key. A shortfall no row names gets an
    // empty medicine name.
    const auto chave = [](int produto, const QString &lote) {
        return QString::number(produto) + u'\x1f' + ledger::batchKey(lote.trimmed());
    };
    for (const Linha &l : linhas) {
        const QString k = chave(l.seqProduto, l.numLote);
        if (!nomes.contains(k)) // the first row of a key names it
            nomes.insert(k, l.desProduto);
    }
    QString texto = e.message();
    for (const InsufficientStock::Shortfall &f : e.shortfalls())
        texto += QStringLiteral("\n\rMedicamento: ") + nomes.value(chave(f.product, f.batch))
                 + QStringLiteral(" - Lote: ") + f.batch;
    return texto;
}

QString moveParaProcessadas(const QString &arquivo, const QString &pastaNfe)
{
    const QString pasta = QDir(pastaNfe).filePath(QStringLiteral("processadas"));
    const QFileInfo origem(arquivo);
    // A file already in the "processadas" folder is not moved, and plain success is reported.
    if (QDir(origem.absolutePath()) == QDir(pasta))
        return MsgSucesso;
    QDir().mkpath(pasta);
    const QString destino = QDir(pasta).filePath(origem.fileName());
    // A file of the same name in the folder is replaced. A failed rename still reports success,
    // without the moved-file text.
    if (QFile::exists(destino))
        QFile::remove(destino);
    return QFile::rename(arquivo, destino) ? MsgSucessoMovido : MsgSucesso;
}

} // namespace nfe
