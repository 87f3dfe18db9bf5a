/*
 * Builds the SNGPC inventory file as a list of lines, reads its items from the database and
 * computes a file's identification hash. monta writes the header, then checks each item in two
 * passes, first for missing values and then for values the schema refuses. An item with any error
 * adds only error lines to Resultado::erros and writes no element. le supplies the items in
 * registration order, texto joins the lines with CR LF for writing, and hash works on a file's
 * bytes.
 */
#include "sngpc/MensagemInventario.h"

#include "frame/Funcoes.h"
#include "platform/db/Database.h"
#include "platform/text/Latin1.h"
#include "sngpc/MensagemSngpc.h"

#include <QCryptographicHash>
#include <QSqlQuery>

namespace MensagemInventario {

// Every line, the last one too, gets CR LF, so the lines "a" and "b" give "a\r\nb\r\n".
QString Resultado::texto() const
{
    QString t;
    for (const QString &l : linhas) {
        t += l;
        t += QLatin1String("\r\n");
    }
    return t;
}

namespace {

QString elemento(const QString &tag, const QString &valor)
{
    // Punctuation is mapped first and escaping comes last, so whatever the mapping produces is
    // escaped once and the entities themselves are never mapped again.
    return u'<' + tag + u'>' + Latin1::escapeXml(Latin1::blankControls(Latin1::mapPunctuation(valor)))
           + QStringLiteral("</") + tag + u'>';
}

// A quantity as the file writes it: a whole number from 1 to 999,999; empty when it is not one.
QString quantidade(const QVariant &v)
{
    if (v.isNull())
        return {};
    bool ok = false;
    // The value is read through its text, so " 12 " gives 12, "12.5" fails the whole-number test,
    // "0" is below 1 and 1000000 is above the range.
    const double d = v.toString().trimmed().toDouble(&ok);
    // The range tests short-circuit before the cast, so qint64(d) only ever sees values from 1 to
    // 999,999.
    if (!ok || d < 1 || d > 999999 || d != double(qint64(d)))
        return {};
    return QString::number(qint64(d));
}

} // namespace

Resultado monta(const Inventario &inv)
{
    Resultado r;
    QStringList &l = r.linhas;
    const QString cnpjEmissor = normalizeCpfCnpj(inv.cnpjEmissor);
    // The header is still written with an alphanumeric CNPJ; the error line is what marks the file
    // as refused.
    if (MensagemSngpc::cnpjAlfanumerico(cnpjEmissor))
        r.erros << QStringLiteral("Erro: ") + MensagemSngpc::motivoCnpjAlfanumerico(cnpjEmissor) + u'.';
    l << QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>")
      << QStringLiteral("<mensagemSNGPCInventario xmlns=\"urn:sngpc-schema\">") << QStringLiteral("<cabecalho>")
      << elemento(QStringLiteral("cnpjEmissor"), cnpjEmissor)
      << elemento(QStringLiteral("cpfTransmissor"), normalizeCpfCnpj(inv.cpfTransmissor))
      << elemento(QStringLiteral("data"), inv.data.toString(QStringLiteral("yyyy-MM-dd")))
      << QStringLiteral("</cabecalho>") << QStringLiteral("<corpo>") << QStringLiteral("<medicamentos>");

    for (const Item &i : inv.itens) {
        // Errors are counted before the item so that only this item's errors decide whether it is
        // skipped.
        const int antes = r.totalErros();
        const QString origem = QStringLiteral("Erro: ") + i.registro + QStringLiteral(" Lote: ") + i.lote;
        auto erro = [&](const QString &problema) { r.erros << origem + u' ' + problema; };
        if (i.classeTerapeutica.isEmpty())
            erro(QStringLiteral("sem classe terapêutica."));
        // This message carries no origin, because the origin would hold the empty registration.
        if (i.registro.isEmpty())
            r.erros << QStringLiteral("Erro: produto sem código registro MS.");
        if (i.quantidade.isNull() || i.quantidade.toString().isEmpty())
            erro(QStringLiteral("sem quantidade."));
        if (i.lote.isEmpty())
            erro(QStringLiteral("sem número do lote."));
        if (i.unidade.isEmpty())
            erro(QStringLiteral("sem unidade de medida."));
        // An item with a missing value stops here, so an empty field is not reported a second time
        // as invalid.
        if (r.totalErros() > antes)
            continue;

        // What the schema refuses besides a missing value.
        const QString registro = SomenteNumeros(i.registro);
        const QString qtd = quantidade(i.quantidade);
        if (registro.size() != 13)
            erro(QStringLiteral("com código registro MS inválido."));
        if (i.classeTerapeutica != u"1" && i.classeTerapeutica != u"2")
            erro(QStringLiteral("com classe terapêutica inválida."));
        if (qtd.isEmpty())
            erro(QStringLiteral("com quantidade ") + i.quantidade.toString() + QStringLiteral(" fora do intervalo de 1 a 999.999."));
        // The batch length is counted on the stored text, before any mapping.
        if (i.lote.size() > 20)
            erro(QStringLiteral("com número do lote maior que 20 caracteres."));
        if (i.unidade != u"1" && i.unidade != u"2")
            erro(QStringLiteral("com unidade de medida inválida."));
        // blankControls changes the text only when it holds a control character, so any difference
        // means the batch has one.
        if (Latin1::blankControls(i.lote) != i.lote)
            erro(QStringLiteral("com caracteres de controle no número do lote."));
        // The check runs after mapping, so characters that the mapping turns into plain ones are
        // not reported.
        const QStringList fora = Latin1::unmappable(Latin1::mapPunctuation(i.lote));
        if (!fora.isEmpty())
            erro(QStringLiteral("com caracteres não aceitos pela Anvisa no lote (") + fora.join(u' ') + QStringLiteral(")."));
        if (r.totalErros() > antes)
            continue;

        l << QStringLiteral("<entradaMedicamentos>") << QStringLiteral("<medicamentoEntrada>")
          << elemento(QStringLiteral("classeTerapeutica"), i.classeTerapeutica)
          << elemento(QStringLiteral("registroMSMedicamento"), registro)
          << elemento(QStringLiteral("numeroLoteMedicamento"), i.lote)
          << elemento(QStringLiteral("quantidadeMedicamento"), qtd)
          << elemento(QStringLiteral("unidadeMedidaMedicamento"), i.unidade) << QStringLiteral("</medicamentoEntrada>")
          << QStringLiteral("</entradaMedicamentos>");
    }

    // The insumos element is always written, and always empty.
    l << QStringLiteral("</medicamentos>") << QStringLiteral("<insumos></insumos>") << QStringLiteral("</corpo>")
      << QStringLiteral("</mensagemSNGPCInventario>");
    return r;
}

QString linhaTotalErros(int total) { return QStringLiteral("Total de %1 erro(s) encontrado(s).").arg(total); }

QString mensagemErros(int total)
{
    if (total == 1)
        return QStringLiteral("Atenção\n\r\n\rFoi encontrado 1 erro nos registros do inventário que precisa\n\r"
                              "ser corrigido para que a transmissão seja realizada.");
    return QStringLiteral("Atenção\n\r\n\rForam encontrados %1 erros nos registros do inventário que precisam\n\r"
                          "ser corrigidos para que a transmissão seja realizada.")
        .arg(total);
}

QString hash(const QByteArray &bytes)
{
    // The hash ignores line breaks and tabs, so "a\r\nb" and "ab" give the same value.
    QByteArray limpo;
    limpo.reserve(bytes.size());
    for (const char c : bytes)
        if (c != '\r' && c != '\n' && c != '\t')
            limpo += c;
    return QString::fromLatin1(QCryptographicHash::hash(limpo, QCryptographicHash::Md5).toHex().toUpper());
}

} // namespace MensagemInventario

namespace MensagemInventarioRepositorio {

const QString &sql()
{
    // The inner join leaves out inventory rows without a product. SIT_ANVISA IS NULL is tested on
    // its own because NULL <> 'I' is not true in SQL. The sequence orders the items that share a
    // registration.
    static const QString s = QStringLiteral(
        "SELECT PRODUTO.NUM_REG_MIN_SAUDE, PRODUTO.TIP_CLASSE_TERAPEUTICA, INVENTARIO.NUM_LOTE, INVENTARIO.QTD_PRODUTO, "
        "PRODUTO.COD_UNIDADE_MEDIDA\n"
        "FROM INVENTARIO INNER JOIN PRODUTO ON INVENTARIO.SEQ_PRODUTO = PRODUTO.SEQ_PRODUTO\n"
        " WHERE PRODUTO.SIT_ANVISA IS NULL OR PRODUTO.SIT_ANVISA <> 'I'\n"
        "ORDER BY PRODUTO.NUM_REG_MIN_SAUDE, INVENTARIO.SEQ_INVENTARIO");
    return s;
}

QVector<MensagemInventario::Item> le(Database &db)
{
    // A null becomes an empty string, so the isEmpty checks in monta treat it as missing.
    auto texto = [](const QVariant &v) { return v.isNull() ? QString() : v.toString(); };
    QVector<MensagemInventario::Item> itens;
    QSqlQuery q = db.exec(sql());
    q.setForwardOnly(true);
    while (q.next())
        // A unit code of 0 is a product without unit.
        itens << MensagemInventario::Item{texto(q.value(0)), texto(q.value(1)), texto(q.value(2)), q.value(3),
                                           q.value(4).toInt() == 0 ? QString() : texto(q.value(4))};
    return itens;
}

} // namespace MensagemInventarioRepositorio
