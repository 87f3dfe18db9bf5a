/*
 * Checks values read from import files against the rules the movement windows apply and returns
 * either a refusal text or the value to store. Nothing here writes. Dates go through the register
 * base's rules and then an optional period look-up. Quantities go through a strict integer pattern
 * and a range, and batches through trimming and character checks before taking the ledger's form.
 * Free texts get control characters replaced and are held to a column size that TamanhoColunas
 * reads from the schema and caches per table.
 */
#include "stock/ImportGate.h"

#include "frame/Funcoes.h"
#include "frame/TiposMovimento.h"
#include "frame/global.h"
#include "platform/Clock.h"
#include "platform/db/Database.h"
#include "platform/text/Invisivel.h"
#include "stock/LedgerDates.h"
#include "stock/MovementNote.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace importgate {

namespace {

// True for C0 (below U+0020), DEL and C1 (U+007F to U+009F), and the line and paragraph
// separators.
bool controle(QChar c)
{
    // A character outside the BMP arrives as two surrogate units, and neither falls in these
    // ranges, so it is never counted as a control.
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029;
}

// `texto` with every control character replaced by `por`.
QString trocaControles(const QString &texto, QChar por)
{
    QString out = texto;
    for (QChar &c : out)
        if (controle(c))
            c = por;
    return out;
}

// Used wherever a refusal quotes the file's text, so the message shows "?" instead of carrying a
// raw control character.
QString visivel(const QString &texto) { return trocaControles(texto, u'?'); }

// A dot every three digits from the right: 1234567 gives "1.234.567", -5000 gives "-5.000", and
// 999 stays "999".
QString milhares(qint64 n)
{
    QString s = QString::number(n < 0 ? -n : n);
    // Inserting from the right end leaves the positions to the left unchanged: for "1234567", i is
    // 4 and then 1, and the loop stops at -2.
    for (qsizetype i = s.size() - 3; i > 0; i -= 3)
        s.insert(i, u'.');
    return n < 0 ? u'-' + s : s;
}

} // namespace

// With an empty onde only the file is named: {"vendas.json", ""} with "regra" gives "Arquivo
// vendas.json: regra".
QString recusa(const Local &local, const QString &regra)
{
    QString texto = QStringLiteral("Arquivo ") + local.arquivo;
    if (!local.onde.isEmpty())
        texto += QStringLiteral(", ") + local.onde;
    return texto + QStringLiteral(": ") + regra;
}

// ---- Movement dates ---------------------------------------------------------------------------------

Datas datasAtuais()
{
    // Called before the establishment's fields are read, so the dates copied below are the ones it
    // has just loaded.
    CarregaDatasTransmissao();
    return {Clock::today(),
            {Estabelecimento.DatInventario.date(), Estabelecimento.DatUltimaTransmissao.date(),
             Estabelecimento.DatUltimaTransmissaoAceita.date()}};
}

AvaliacaoData verificaDataMovimento(Database &db, const QString &codigo, const QDate &data, const Datas &datas)
{
    return verificaDataMovimento(codigo, data, datas,
                                 [&db](const QDate &d) { return CadastroModelo::PeriodoDaData(db, d); });
}

AvaliacaoData verificaDataMovimento(const QString &codigo, const QDate &data, const Datas &datas,
                                    const BuscaPeriodo &periodo)
{
    AvaliacaoData a;
    // This check comes first because the register rules need a real date. Each later step also
    // returns at once with its refusal.
    if (!data.isValid() || data < CadastroModelo::LimiteInferiorDatas()) {
        // An unknown code yields null, and the message then starts with "A data"; a known kind
        // names its own date.
        const MovementWindowKind *k = movementWindowKind(codigo);
        a.recusa = data.isValid() ? CadastroModelo::MensagemIntervaloDatas(datas.hoje)
                                  : QString::fromUtf8(k ? k->dateSubject : "A data") + MsgDataMovimentoInvalida;
        return a;
    }
    // When the rules fail, only their first message is reported.
    const CadastroModelo::ResultadoRegras r =
        CadastroModelo::RegrasDatas(codigo, data, {}, datas.referencia, datas.hoje, false);
    if (r.falhou) {
        a.recusa = r.mensagens.value(0);
        return a;
    }
    // The period look-up runs as the register base runs it: for a date up to the last transmission.
    const QDate ultima = datas.referencia.ultimaTransmissao;
    // A date after the last transmission skips the look-up and is accepted. So is any date when no
    // transmission is recorded, when the kind has no date column, or when no look-up was given.
    if (r.colunaData.isEmpty() || !ultima.isValid() || data > ultima || !periodo)
        return a;
    // Any other action leaves both texts empty, which accepts the date without a question.
    const CadastroModelo::AvaliacaoPeriodo p = CadastroModelo::AvaliaPeriodo(periodo(data), data);
    if (p.acao == CadastroModelo::AvaliacaoPeriodo::Acao::Recusar)
        a.recusa = p.mensagem;
    else if (p.acao == CadastroModelo::AvaliacaoPeriodo::Acao::Perguntar)
        a.aviso = p.mensagem;
    return a;
}

// ---- Quantities -------------------------------------------------------------------------------------

Quantidade leQuantidade(const QString &texto, Faixa faixa)
{
    // Optional plus, leading zeros dropped, digits captured, then an optional point followed only
    // by zeros. "+007.00" captures "7", "10." captures "10", and "0" still captures "0" because
    // the zeros pattern gives back the last digit.
    static const QRegularExpression inteiro(QStringLiteral("^\\+?0*([0-9]+)(\\.0*)?$"));
    Quantidade q;
    const QString t = texto.trimmed();
    const QRegularExpressionMatch m = inteiro.match(t);
    if (!m.hasMatch()) {
        q.recusa = MsgQuantidadeNaoInteira.arg(visivel(t));
        return q;
    }
    const QString digitos = m.captured(1);
    // Eight or more digits are past kMaxQuantity whatever they say. Twenty digits would overflow
    // toLongLong, which then gives 0, and the message would wrongly say 0.
    if (digitos.size() > 7) { // beyond any range: told as written, never converted
        q.recusa =
            MsgQuantidadeFaixa.arg(digitos, faixa == Faixa::Inventario ? QStringLiteral("0") : QStringLiteral("1"));
        return q;
    }
    // At most seven digits reach this line, so the conversion cannot overflow.
    q.valor = digitos.toLongLong();
    q.recusa = verificaQuantidade(q.valor, faixa);
    return q;
}

QString verificaQuantidade(qint64 valor, Faixa faixa)
{
    // 0 as a movement gives "A quantidade 0 deve estar entre 1 e 999.999.", 1000000 is shown as
    // "1.000.000", and 0 as an inventory passes.
    const qint64 minimo = faixa == Faixa::Inventario ? 0 : 1;
    if (valor >= minimo && valor <= kMaxQuantity)
        return {};
    return MsgQuantidadeFaixa.arg(milhares(valor), QString::number(minimo));
}

// ---- Batches ----------------------------------------------------------------------------------------

Lote verificaLote(const QString &lote)
{
    Lote l;
    // Format characters (a zero-width space, a joiner, a direction mark) are as invisible as the
    // blanks at either end: "L1" followed by one would be a second batch that looks the same.
    qsizetype inicio = 0, fim = lote.size();
    const auto invisivel = [&lote](qsizetype i) {
        return lote.at(i).isSpace() || lote.at(i).category() == QChar::Other_Format;
    };
    // Both ends move inward, so "  L1" followed by U+200B and a blank becomes "L1". The second
    // loop stops at inicio, so a text that is all invisible becomes empty.
    while (inicio < fim && invisivel(inicio))
        ++inicio;
    while (fim > inicio && invisivel(fim - 1))
        --fim;
    const QString t = lote.mid(inicio, fim - inicio);
    if (t.isEmpty()) {
        l.recusa = MsgLoteVazio;
        return l;
    }
    for (QChar c : t)
        if (controle(c)) {
            // The quoted batch is cut to twice kTamanhoLote (40 units), so a long line from the
            // file does not flood the message.
            l.recusa = MsgLoteControle.arg(visivel(t.left(kTamanhoLote * 2)));
            return l;
        }
    // Inside, such a character would book a batch nobody can type from the box: "SE26" U+200B "IN"
    // is not "SE26IN" to the ledger.
    if (const char32_t c = invisivel::primeiro(t); c != 0) {
        // The checks run in this order, so control characters are reported before invisible ones,
        // and both before the length.
        l.recusa = MsgLoteInvisivel.arg(invisivel::mostra(t.left(kTamanhoLote * 2)), invisivel::codigo(c));
        return l;
    }
    // Length is counted in UTF-16 units after trimming, so blanks around a 20-character batch do
    // not refuse it.
    if (t.size() > kTamanhoLote) {
        l.recusa = MsgLoteLongo.arg(t.left(kTamanhoLote) + QStringLiteral("..."));
        return l;
    }
    // The stored text is the ledger's form of the trimmed batch, not the file's text.
    l.texto = ledger::batchText(t);
    return l;
}

// ---- Texts ------------------------------------------------------------------------------------------

QString semControles(const QString &texto) { return trocaControles(texto, u' '); }

Texto textoColuna(const QString &texto, int tamanho, Excesso excesso, const QString &campo)
{
    Texto t;
    t.texto = semControles(texto).trimmed();
    // A size of zero or less means no limit. Within the size the cleaned text passes as is: "
    // Ana\tMaria " becomes "Ana Maria".
    if (tamanho <= 0 || t.texto.size() <= tamanho)
        return t;
    if (excesso == Excesso::Recusa) {
        t.recusa = MsgTextoLongo.arg(campo.isEmpty() ? QStringLiteral("O texto") : campo, QString::number(tamanho));
        // Cleared so that a caller ignoring the refusal has nothing to store.
        t.texto.clear();
        return t;
    }
    qsizetype n = tamanho;
    // With size 3, "ab" followed by an emoji is four units and unit 2 is a high surrogate. The cut
    // then keeps "ab" rather than half a character.
    if (t.texto.at(n - 1).isHighSurrogate())
        --n;
    // Trimmed again because a cut can end on a blank: "Ana Maria" at size 4 is "Ana " and becomes
    // "Ana", so the result can be shorter than the size.
    t.texto = t.texto.left(n).trimmed();
    return t;
}

int TamanhoColunas::operator()(const QString &tabela, const QString &coluna)
{
    const QString chave = tabela.toUpper();
    auto it = m_tabelas.find(chave);
    // Each table is read once. A name that fails the identifier pattern, or has no columns, is
    // cached as an empty map, and its columns then answer 0 without another query.
    if (it == m_tabelas.end()) {
        static const QRegularExpression tamanho(QStringLiteral("\\(\\s*([0-9]+)\\s*\\)"));
        QHash<QString, int> colunas;
        // The table name is the caller's constant, checked as an identifier: never data.
        static const QRegularExpression identificador(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        if (identificador.match(tabela).hasMatch()) {
            QSqlQuery q = m_db.exec(QStringLiteral("PRAGMA table_info(%1)").arg(tabela));
            while (q.next()) {
                // In SQLite's table_info, value 1 is the column name and value 2 its declared
                // type. "VARCHAR(60)" gives 60, while "INTEGER" or "TEXT" gives 0.
                const QRegularExpressionMatch m = tamanho.match(q.value(2).toString());
                colunas.insert(q.value(1).toString().toUpper(), m.hasMatch() ? m.captured(1).toInt() : 0);
            }
        }
        it = m_tabelas.insert(chave, colunas);
    }
    // Column names are compared in upper case. An unknown one gives 0, which textoColuna takes as
    // no limit.
    return it->value(coluna.toUpper(), 0);
}

// ---- Inventory date ---------------------------------------------------------------------------------

QString verificaDataInventario(const QDate &data, const QDate &hoje)
{
    // Uses the same lower bound as movement dates. Today itself is accepted; only a later date is
    // refused.
    if (!data.isValid() || data < CadastroModelo::LimiteInferiorDatas())
        return MsgDataInventarioInvalida;
    if (data > hoje)
        return MsgDataInventarioFutura;
    return {};
}

} // namespace importgate
