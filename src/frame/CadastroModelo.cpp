/*
 * Builds the search SQL from typed criteria and keeps the clickable column sort order, both as
 * plain strings and bound values. It also judges movement records by their dates.
 * RegrasDatasMovimento finds the record's kind, with a loss field overriding it, and its date
 * through DataDoRegistro; RegrasDatas then checks that date against the inventory close, the last
 * accepted transmission and a last allowed day. The period lookups read the TRANSMISSAO table to
 * refuse, question or explain a date that falls in a transmitted period. No state is shared: every
 * function works only on its parameters and the database it is given.
 */
#include "frame/CadastroModelo.h"

#include "frame/Funcoes.h"
#include "platform/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"
#include "frame/TiposMovimento.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace CadastroModelo {

namespace {

enum class Tipo { Texto, Numero, Data };

// Upper-cases first, so the test ignores case: "seq_produto" and "NUM_PESSOA..." are numbers,
// "dat_nf" is a date, and any other name is text.
Tipo tipoDaColuna(const QString &coluna)
{
    const QString c = coluna.toUpper();
    if (c.startsWith(QLatin1String("SEQ_")) || c.startsWith(QLatin1String("NUM_PESSOA")))
        return Tipo::Numero;
    if (c.startsWith(QLatin1String("DAT_")))
        return Tipo::Data;
    return Tipo::Texto;
}

QString dma(const QDate &d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

// Only the exact dd/MM/yyyy form, after trimming, is accepted; "5/3/2024" fails with an Error that
// names the column.
QDate leData(const QString &valor, const QString &coluna)
{
    const QDate d = QDate::fromString(valor.trimmed(), QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid())
        throw Error(QStringLiteral("'%1' não é uma data válida (%2).").arg(valor.trimmed(), coluna));
    return d;
}

// Tries an integer first, then a decimal with the comma read as a point: "12" gives 12 as a
// qlonglong and "3,5" gives 3.5, but "1.234,5" becomes "1.234.5" and raises an Error.
QVariant leNumero(const QString &valor, const QString &coluna)
{
    const QString t = valor.trimmed();
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    if (ok)
        return n;
    const double d = QString(t).replace(u',', u'.').toDouble(&ok);
    if (ok)
        return d;
    throw Error(QStringLiteral("'%1' não é um valor numérico válido (%2).").arg(t, coluna));
}

// The pieces of an order: column and direction.
struct ItemOrdem
{
    QString campo;
    bool desc = false;
};

// "A desc, B" gives [A descending, B ascending]. A second word other than DESC (in any case)
// counts as ascending, and later words are ignored.
QList<ItemOrdem> itensDaOrdem(const QString &ordem)
{
    QList<ItemOrdem> itens;
    for (const QString &parte : ordem.split(u',', Qt::SkipEmptyParts)) {
        const QStringList palavras = parte.simplified().split(u' ', Qt::SkipEmptyParts);
        if (palavras.isEmpty())
            continue;
        itens << ItemOrdem{palavras[0],
                           palavras.size() > 1 && palavras[1].compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0};
    }
    return itens;
}

// Compares names without regard to case and returns the first match, or -1.
qsizetype indiceNaOrdem(const QList<ItemOrdem> &itens, const QString &campo)
{
    for (qsizetype i = 0; i < itens.size(); ++i)
        if (itens[i].campo.compare(campo, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// A null value gives an invalid date; a date-time keeps only its date part.
QDate dataDe(const QVariant &v)
{
    if (v.isNull())
        return {};
    return v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
}

// A field absent from the record reads as an invalid date instead of failing.
QDate campoData(const Dataset &registro, const QString &campo)
{
    return registro.hasField(campo) ? dataDe(registro.fieldByName(campo)) : QDate();
}

// "D not later than X": a missing X lets every date pass; a missing D counts as the oldest date.
bool naoPosterior(const QDate &d, const QDate &limite)
{
    return limite.isValid() && (!d.isValid() || d <= limite);
}

} // namespace

// The first two letters of a criterion's name are its operator and the rest is the column, so
// "igSEQ_PRODUTO" with "12" appends " ( SEQ_PRODUTO = ?)" and binds 12. Conditions join the given
// filter with " and ", and out.valores follows the placeholders' order.
Condicao MontaCondicao(const QString &filtro, const QList<Criterio> &criterios, const QDate &hoje)
{
    // The column name is pasted into the SQL text, so a criterion whose column is not a plain
    // identifier is skipped.
    static const QRegularExpression identificador(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    Condicao out;
    out.sql = filtro;
    for (const Criterio &c : criterios) {
        // An empty value, or one that starts with a space, leaves the criterion out.
        if (c.valor.isEmpty() || c.valor[0].isSpace())
            continue;
        const QString prefixo = c.nome.left(2);
        const QString coluna = c.nome.mid(2, 50);
        if (!identificador.match(coluna).hasMatch())
            continue;
        const Tipo tipo = tipoDaColuna(coluna);
        // CPF and CNPJ are stored bare: a criterion typed with punctuation still finds them.
        const QString valor = coluna.compare(QLatin1String("NUM_CPF_CNPJ"), Qt::CaseInsensitive) == 0
                                  ? normalizeCpfCnpj(c.valor)
                                  : c.valor;
        QString condicao;
        QVariantList valores;
        // Comparisons of dates cover the whole day, whether the column holds dates or date-times.
        auto comparaData = [&](const QString &op) {
            const QDate d = leData(c.valor, coluna);
            // Equality covers the whole day: "05/03/2024" binds 05/03/2024 and 06/03/2024 for ">=
            // and <".
            if (op == u"=") {
                condicao = QStringLiteral(" ( %1 >= ? and %1 < ?)").arg(coluna);
                valores << d << d.addDays(1);
            } else if (op == u"<>") {
                condicao = QStringLiteral(" ( %1 < ? or %1 >= ?)").arg(coluna);
                valores << d << d.addDays(1);
            } else if (op == u">=") {
                condicao = QStringLiteral(" ( %1 >= ?)").arg(coluna);
                valores << d;
            } else if (op == u">") {
                // ">" becomes ">=" the next day, so a date-time later on the same day does not
                // count as later.
                condicao = QStringLiteral(" ( %1 >= ?)").arg(coluna);
                valores << d.addDays(1);
            } else {
                // Reached only by "<", which means before that day begins.
                condicao = QStringLiteral(" ( %1 < ?)").arg(coluna);
                valores << d;
            }
        };
        // Other columns use the operator as given. Numbers go through leNumero and may throw; text
        // is bound unchanged, after the CPF/CNPJ normalisation.
        auto compara = [&](const QString &op) {
            if (tipo == Tipo::Data)
                return comparaData(op);
            condicao = QStringLiteral(" ( %1 %2 ?)").arg(coluna, op);
            valores << (tipo == Tipo::Numero ? leNumero(valor, coluna) : QVariant(valor));
        };
        if (prefixo == u"lk") {
            condicao = QStringLiteral(" ( %1 like ?)").arg(coluna);
            // An invoice number matches by its end with leading zeros dropped, as in "00123"
            // becoming "%123". The raw value is used here, not the normalised one.
            if (coluna.compare(QLatin1String("NUM_NF"), Qt::CaseInsensitive) == 0)
                valores << u'%' + RemoveZerosEsquerda(c.valor);
            else
                valores << u'%' + valor + u'%';
        } else if (prefixo == u"ig") {
            compara(QStringLiteral("="));
        } else if (prefixo == u"di") {
            compara(QStringLiteral("<>"));
        } else if (prefixo == u"MI" || prefixo == u"mi") {
            compara(QStringLiteral(">="));
        } else if (prefixo == u"ma") {
            compara(QStringLiteral(">"));
        } else if (prefixo == u"me") {
            compara(QStringLiteral("<"));
        } else if (prefixo == u"ud") {
            // "Last N days": "7" with hoje 10/03 binds 03/03 for ">=". A value that is not an
            // integer throws.
            bool ok = false;
            const int dias = c.valor.trimmed().toInt(&ok);
            if (!ok)
                throw Error(QStringLiteral("'%1' não é um número de dias válido (%2).").arg(c.valor, coluna));
            condicao = QStringLiteral(" (%1 >= ?)").arg(coluna);
            valores << hoje.addDays(-dias);
        } else {
            // An unknown prefix adds nothing, and its values are dropped with it.
            continue;
        }
        if (!out.sql.isEmpty())
            out.sql += QStringLiteral(" and ");
        out.sql += condicao;
        out.valores << valores;
    }
    return out;
}

// Any lista other than "-" names the source to select from in full. With "-", the designed SQL is
// cut at its first "ORDER BY " and that order is kept aside; everything from its first "WHERE " on
// is dropped, so the new condition replaces the designed one. A given ordem replaces the designed
// order, which comes back only when ordem is blank.
QString MontaSqlPesquisa(const QString &lista, const QString &sqlProjetado, const QString &condicao,
                         const QString &ordem)
{
    QString sql;
    QString ordemProjetada;
    if (lista != u"-") {
        sql = QStringLiteral("SELECT * FROM ") + lista;
    } else {
        sql = sqlProjetado.trimmed();
        const qsizetype o = sql.indexOf(QLatin1String("ORDER BY "), 0, Qt::CaseInsensitive);
        if (o >= 0) {
            ordemProjetada = sql.mid(o).trimmed();
            sql.truncate(o);
        }
        const qsizetype w = sql.indexOf(QLatin1String("WHERE "), 0, Qt::CaseInsensitive);
        if (w >= 0)
            sql.truncate(w);
        sql = sql.trimmed();
    }
    if (!condicao.trimmed().isEmpty())
        sql += QStringLiteral("\nWHERE ") + condicao;
    if (!ordem.trimmed().isEmpty())
        sql += QStringLiteral("\nORDER BY ") + ordem;
    else if (!ordemProjetada.isEmpty())
        sql += u'\n' + ordemProjetada;
    return sql;
}

// With ctrl, clicking a listed column flips its direction and an unlisted one is appended
// ascending: "A,B DESC" plus C gives "A,B DESC,C". Without ctrl, the order becomes that column
// alone.
QString OrdemAposClique(const QString &ordem, const QString &campo, bool ctrl)
{
    QList<ItemOrdem> itens = itensDaOrdem(ordem);
    const qsizetype i = indiceNaOrdem(itens, campo);
    if (ctrl) {
        if (i >= 0)
            itens[i].desc = !itens[i].desc;
        else
            itens << ItemOrdem{campo, false};
    } else {
        // An ascending column turns descending, and a descending or absent one turns ascending:
        // from "A,B DESC", clicking A gives "A DESC" and clicking B gives "B".
        itens = {ItemOrdem{campo, i >= 0 && !itens[i].desc}};
    }
    QStringList partes;
    for (const ItemOrdem &item : itens)
        partes << (item.desc ? item.campo + QStringLiteral(" DESC") : item.campo);
    return partes.join(u',');
}

// Returns 0 when the column is not in the order, 1 when it is ascending and 2 when it is
// descending.
int SentidoNaOrdem(const QString &ordem, const QString &campo)
{
    const QList<ItemOrdem> itens = itensDaOrdem(ordem);
    const qsizetype i = indiceNaOrdem(itens, campo);
    return i < 0 ? 0 : (itens[i].desc ? 2 : 1);
}

QDate LimiteInferiorDatas() { return QDate(2000, 1, 1); }

// The range ends on 31 Dec of the next year: hoje 10/03/2024 gives 31/12/2025.
QDate LimiteSuperiorDatas(const QDate &hoje) { return QDate(hoje.year() + 1, 12, 31); }

QString MensagemIntervaloDatas(const QDate &hoje)
{
    return QStringLiteral("Campos DATA devem estar no intervalo de 01/01/2000 a ") + dma(LimiteSuperiorDatas(hoje));
}

// Returns the name of the first date or date-time field outside 01/01/2000 to the upper bound, or
// an empty string if there is none. Null dates and DAT_VALIDADE are never judged.
QString CampoDataForaDoIntervalo(const Dataset &registro, const QDate &hoje)
{
    const QDate inicio = LimiteInferiorDatas();
    const QDate fim = LimiteSuperiorDatas(hoje);
    for (const Dataset::Field &f : registro.fields()) {
        if (f.type != Dataset::FieldType::Date && f.type != Dataset::FieldType::DateTime)
            continue;
        if (f.name.compare(QLatin1String("DAT_VALIDADE"), Qt::CaseInsensitive) == 0)
            continue;
        const QDate d = dataDe(registro.fieldByName(f.name));
        if (d.isValid() && (d < inicio || d > fim))
            return f.name;
    }
    return {};
}

ResultadoRegras RegrasDatasMovimento(const QString &codigo, const Dataset &registro,
                                     const DatasReferencia &datas, const QDate &hoje, bool administrador)
{
    return RegrasDatasMovimento(movement::kindOf(codigo), registro, datas, hoje, administrador);
}

// Returns an empty result when the kind is unknown or has no rules, when a loss-ruled kind lacks
// the loss field, or when a non-loss record lacks its kind's transmitted date column. The last day
// allowed is tomorrow, so hoje 10/03 still lets 11/03 pass.
ResultadoRegras RegrasDatasMovimento(const movement::Kind *tipo, const Dataset &registro,
                                     const DatasReferencia &datas, const QDate &hoje, bool administrador)
{
    // A loss is known by its loss date, whatever code the window gives.
    const bool perda = registro.hasField(QStringLiteral("DAT_PERDA_PRODUTO"));
    if (perda)
        tipo = movement::kindOf(QLatin1String(movement::kLossCode));
    if (!tipo || tipo->rules == movement::DateRules::None || (!perda && tipo->rules == movement::DateRules::Loss)
        || (!perda && !registro.hasField(QLatin1String(tipo->transmittedDate))))
        return {};
    return RegrasDatas(tipo, DataDoRegistro(tipo, registro), campoData(registro, QStringLiteral("DAT_PERDA_PRODUTO")),
                       datas, hoje.addDays(1), administrador);
}

ResultadoRegras RegrasDatas(const QString &codigo, const QDate &d, const QDate &perda, const DatasReferencia &datas,
                            const QDate &ultimoDia, bool administrador)
{
    return RegrasDatas(movement::kindOf(codigo), d, perda, datas, ultimoDia, administrador);
}

ResultadoRegras RegrasDatas(const movement::Kind *tipo, const QDate &d, const QDate &perda,
                            const DatasReferencia &datas, const QDate &ultimoDia, bool administrador)
{
    ResultadoRegras r;
    auto falha = [&](const QString &mensagem) {
        r.mensagens << mensagem;
        r.falhou = true;
    };
    // After each checkpoint a failure stops the rules, unless the administrator is saving.
    auto verifica = [&] {
        // Once stopped, the result stays stopped. For the administrator, failures are only
        // collected and every check still runs.
        if (r.falhou && !administrador)
            r.parar = true;
        return r.parar;
    };

    if (!tipo || tipo->rules == movement::DateRules::None)
        return r;
    r.colunaData = QLatin1String(tipo->transmittedDate);
    r.data = d;

    // Losses check the inventory, then the loss date and the last accepted transmission together,
    // then the last day. For example, a launch dated 05/03 with the inventory closed on 10/03
    // fails at once.
    if (tipo->rules == movement::DateRules::Loss) {
        if (naoPosterior(d, datas.inventario))
            falha(QStringLiteral("A data de lançamento da PERDA deve ser maior que a data de fechamento do inventário: ")
                  + dma(datas.inventario));
        if (verifica())
            return r;
        // A loss date later than the launch date fails, and so does a loss date with no launch
        // date.
        if (perda.isValid() && (!d.isValid() || perda > d))
            falha(QStringLiteral("A data da PERDA deve ser MENOR ou IGUAL à data de lançamento!"));
        if (naoPosterior(d, datas.ultimaTransmissaoAceita))
            falha(QStringLiteral("A data de lançamento da PERDA deve ser maior que a data da última transmissão aceita pela Anvisa: ")
                  + dma(datas.ultimaTransmissaoAceita));
        if (verifica())
            return r;
        if (d.isValid() && d > ultimoDia)
            falha(QStringLiteral("A data de lançamento da PERDA deve ser MENOR ou IGUAL a ") + dma(ultimoDia));
        verifica();
        return r;
    }

    if (tipo->rules == movement::DateRules::Entry) {
        const QString l = QString::fromUtf8(tipo->dateLabel);
        // A date the inventory closed says so first: its transmission, accepted, is no reason of its own.
        if (naoPosterior(d, datas.inventario))
            falha(QStringLiteral("A ") + l + QStringLiteral(" deve ser maior que a data de fechamento do inventário: ")
                  + dma(datas.inventario));
        if (verifica())
            return r;
        // The last-day check runs only when the transmission check passed, so an entry gets at
        // most one of these two messages.
        if (naoPosterior(d, datas.ultimaTransmissaoAceita))
            falha(QStringLiteral("A ") + l + QStringLiteral(" deve ser maior que a data da última transmissão aceita, ")
                  + dma(datas.ultimaTransmissaoAceita));
        else if (d.isValid() && d > ultimoDia)
            falha(QStringLiteral("A ") + l + QStringLiteral(" deve ser MENOR ou IGUAL a ") + dma(ultimoDia));
        verifica();
        return r;
    }

    // The subject of the messages: the sale, or the exit of a transfer or a return.
    const bool venda = tipo->rules == movement::DateRules::Sale;
    const QString sujeito = venda ? QStringLiteral("A data da VENDA") : QStringLiteral("A data da SAÍDA");
    if (naoPosterior(d, datas.inventario))
        falha(sujeito + QStringLiteral(" deve ser maior que a data de fechamento do inventário: ")
              + dma(datas.inventario));
    if (verifica())
        return r;
    if (naoPosterior(d, datas.ultimaTransmissaoAceita))
        falha(sujeito + QStringLiteral(" deve ser maior que a data da última transmissão aceita pela Anvisa, ")
              + dma(datas.ultimaTransmissaoAceita));
    if (verifica())
        return r;
    if (d.isValid() && d > ultimoDia)
        falha(sujeito + QStringLiteral(" deve ser MENOR ou IGUAL a ") + dma(ultimoDia));
    verifica();
    return r;
}

// Returns the first TRANSMISSAO row whose period holds the date, or nullopt when there is none.
// The dates are read through the Date conversion, so a date-time column loses its time.
std::optional<Periodo> PeriodoDaData(Database &db, const QDate &data)
{
    // date() makes the comparison whole-day whether the columns hold dates or date-times.
    QSqlQuery q = db.exec(QStringLiteral(
                              "SELECT DAT_INICIO_PERIODO, DAT_FIM_PERIODO, DES_ERROS, DAT_RECEBIMENTO, "
                              "SIT_VALIDADO, SIT_ACEITO FROM TRANSMISSAO "
                              "WHERE date(DAT_INICIO_PERIODO) <= ? AND date(DAT_FIM_PERIODO) >= ?"),
                          {data, data});
    if (!q.next())
        return std::nullopt;
    auto data_ = [&](int i) {
        return dataDe(Dataset::convert(Dataset::FieldType::Date, q.value(i)));
    };
    Periodo p;
    p.inicio = data_(0);
    p.fim = data_(1);
    p.desErros = q.value(2).toString();
    p.recebimento = data_(3);
    p.sitAceito = q.value(5).toString();
    return p;
}

// No period gives the default result. An accepted period refuses the launch. A period with no
// error text and a receipt date asks the user, since it was sent and awaits validation. Any other
// period also gives the default result.
AvaliacaoPeriodo AvaliaPeriodo(const std::optional<Periodo> &periodo, const QDate &data)
{
    AvaliacaoPeriodo a;
    if (!periodo)
        return a;
    const QString d = dma(data);
    const QString inicio = dma(periodo->inicio);
    const QString fim = dma(periodo->fim);
    if (periodo->sitAceito == u"S") {
        a.acao = AvaliacaoPeriodo::Acao::Recusar;
        a.mensagem = QStringLiteral("ATENÇÃO\n\rEste lançamento NÃO poderá ser realizado.\n\r\n\rMOTIVO:\n\rA data ")
                     + d + QStringLiteral(" está dentro do período, ") + inicio + QStringLiteral(" a ") + fim
                     + QStringLiteral(",") + QStringLiteral("que já está ACEITO pela Anvisa.");
    } else if (periodo->desErros.trimmed().isEmpty() && periodo->recebimento.isValid()) {
        a.acao = AvaliacaoPeriodo::Acao::Perguntar;
        a.mensagem = QStringLiteral("AVISO.\n\rCaso ocorra o aceite da Anvisa da última transmissão, este lançamento "
                                    "não será enviado e nem contabilizado na ANVISA.\n\r\n\rMOTIVO:\n\rA data deste lançamento, ")
                     + d + QStringLiteral(", está dentro do período, ") + inicio + QStringLiteral(" a ") + fim
                     + QStringLiteral(",") + QStringLiteral("que já foi transmitido") + QStringLiteral("\n\r")
                     + QStringLiteral("e está aguardando a validação da ANVISA.") + QStringLiteral("\n\r")
                     + QStringLiteral("\n\r") + QStringLiteral("Deseja realmente GRAVAR esta movimentação ?");
    }
    return a;
}

QDate DataDoRegistro(const QString &codigo, const Dataset &registro)
{
    return DataDoRegistro(movement::kindOf(codigo), registro);
}

// The date column is the kind's transmitted date, or DAT_NF for a code not in the table; an empty
// column name gives an invalid date. Only kinds whose fallback column is DAT_NF can switch. They
// use their own date when it is valid and the note is not marked as dated by the invoice;
// otherwise they use the fallback column's date.
QDate DataDoRegistro(const movement::Kind *tipo, const Dataset &registro)
{
    // A code the kinds table does not hold (a plain register) is judged by DAT_NF, when it has one.
    const QString coluna = tipo ? QLatin1String(tipo->transmittedDate) : QStringLiteral("DAT_NF");
    if (coluna.isEmpty())
        return {};
    const QDate propria = campoData(registro, coluna);
    // The invoice date stands in for a missing receipt or exit date here as in the books; a sale on
    // prescription without its sale date was never sent, and its rules refuse it.
    if (!tipo || QLatin1String(tipo->ledgerDateWhenEmpty) != QLatin1String("DAT_NF"))
        return propria;
    const QString pelaEmissao = QLatin1String(movement::kNoteDatedByInvoiceColumn);
    const bool datadaPelaEmissao =
        registro.hasField(pelaEmissao)
        && registro.fieldByName(pelaEmissao).toString() == QLatin1String(movement::kNoteDatedByInvoice);
    return propria.isValid() && !datadaPelaEmissao ? propria
                                                   : campoData(registro, QLatin1String(tipo->ledgerDateWhenEmpty));
}

// An unknown code never allows the change.
bool PodeAlterarTransmitido(const QString &codigo)
{
    const movement::Kind *tipo = movement::kindOf(codigo);
    return tipo && tipo->editableWhenAccepted;
}

// A date covered by an accepted transmission of type 'M' (a null type counts as 'M') gets no
// reason here and returns an empty string. Otherwise a date on or before a valid inventory gets
// the inventory message, and any other date gets the closed-period message with aceitaAte.
QString MotivoDataFechada(Database &db, const QDate &data, const QDate &inventario, const QDate &aceitaAte)
{
    const bool transmitida =
        db.scalar(QStringLiteral("SELECT count(*) FROM TRANSMISSAO WHERE SIT_ACEITO = 'S' AND ifnull(TIP_TRANSMISSAO, "
                                 "'M') = 'M' AND date(DAT_INICIO_PERIODO) <= ? AND date(DAT_FIM_PERIODO) >= ?"),
                  {data, data})
            .toInt()
        > 0;
    if (transmitida)
        return {};
    if (inventario.isValid() && data <= inventario)
        return MsgDataAteInventario.arg(dma(data), dma(inventario));
    return MsgDataEmPeriodoFechado.arg(dma(data), dma(aceitaAte));
}

// An empty motivo falls back to the generic transmitted-and-accepted text. Kinds editable after
// acceptance add the note that only the expiry date may change.
QString TextoRegistroTransmitido(const QString &codigo, const QString &motivo)
{
    QString texto = motivo.isEmpty() ? QStringLiteral("Registro já foi TRANSMITIDO e ACEITO pela Anvisa.") : motivo;
    if (PodeAlterarTransmitido(codigo))
        texto += QStringLiteral("\n\r\n\r") + QStringLiteral("Apenas a data de validade dos medicamentos poderá ser alterada.");
    return texto;
}

} // namespace CadastroModelo
