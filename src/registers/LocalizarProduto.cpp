/*
 * Builds the product pickers' statements together with their bound values, and holds the rules the
 * picker windows apply to loaded rows. These rules cover which balance counts as none, the colour
 * of an expiry date, positioning by folded prefix, registration or bar code, and copying the
 * chosen row into a record. Each statement is built by appending fragments in a fixed order. Every
 * "?" is appended together with its value, so `valores` follows the text's order. The readers take
 * a by-name column accessor, so they depend on no query type.
 */
#include "registers/LocalizarProduto.h"

#include "frame/Funcoes.h"
#include "platform/db/Database.h"

namespace {

// The earliest expiry date of each product and batch, from the inventory and the entry items.
const QString JuncaoValidade = QStringLiteral(
    " LEFT JOIN (SELECT SEQ_PRODUTO, NUM_LOTE, min(DAT_VALIDADE) AS DAT_VALIDADE FROM ("
    "SELECT SEQ_PRODUTO, NUM_LOTE, DAT_VALIDADE FROM INVENTARIO WHERE ifnull(DAT_VALIDADE, '') <> '' "
    "UNION ALL SELECT I.SEQ_PRODUTO, I.NUM_LOTE_PRODUTO, I.DAT_VALIDADE FROM NOTA_FISCAL_ITEM I "
    "JOIN NOTA_FISCAL N ON N.SEQ_NOTA_FISCAL = I.SEQ_NOTA_FISCAL "
    "WHERE N.COD_TIPO_OPERACAO_NF IN ('EPC', 'EPT') AND ifnull(I.DAT_VALIDADE, '') <> '') "
    "GROUP BY SEQ_PRODUTO, NUM_LOTE COLLATE PTBR) AS VALIDADE "
    "ON VALIDADE.SEQ_PRODUTO = PRODUTO.SEQ_PRODUTO AND VALIDADE.NUM_LOTE = ESTOQUE.NUM_LOTE COLLATE PTBR");

// Trims before wrapping, so " abc " becomes "%abc%". An empty text gives "%%", which does not
// narrow by content.
QString padraoQualquerPosicao(const QString &texto) { return u'%' + texto.trimmed() + u'%'; }

// A null value always yields an empty text, whatever its type.
QString texto(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

} // namespace

SqlComValores SqlLocalizarProduto(const FiltroLocalizarProduto &f)
{
    SqlComValores r;
    r.sql = QStringLiteral(
        "SELECT PRODUTO.SEQ_PRODUTO, ESTOQUE.NUM_LOTE, PRODUTO.TIP_CLASSE_TERAPEUTICA, ESTOQUE.QTD_ESTOQUE AS ESTOQUE, "
        "PRODUTO.DES_PRODUTO, PRODUTO.DES_APRESENTACAO, "
        "PRODUTO.DES_PRODUTO || ' ' || PRODUTO.DES_APRESENTACAO AS PRODUTO_APRESENTACAO, PRODUTO.NUM_REG_MIN_SAUDE, "
        "PRODUTO.COD_DCB, PRODUTO.SIT_ANVISA, PRODUTO.COD_UNIDADE_MEDIDA, PRODUTO.COD_BARRA, PRODUTO.SIT_USO_PROLONGADO, "
        "PRODUTO.NUM_PESSOA_LABORATORIO, "
        "iif(ifnull(PESSOA.NOM_SIGLA, '') <> '', PESSOA.NOM_SIGLA, PESSOA.NOM_PESSOA) AS NOM_PESSOA_LABORATORIO, ");
    // With `comValidade` off, the column is still emitted as NULL, so the result has the same
    // columns either way.
    r.sql += f.comValidade ? QStringLiteral("VALIDADE.DAT_VALIDADE") : QStringLiteral("NULL");
    r.sql += QStringLiteral(
        " AS CALC_DAT_VALIDADE FROM PRODUTO LEFT JOIN vw_estoque_atual AS ESTOQUE ON PRODUTO.SEQ_PRODUTO = ESTOQUE.SEQ_PRODUTO "
        "LEFT JOIN PESSOA ON PESSOA.NUM_PESSOA = PRODUTO.NUM_PESSOA_LABORATORIO");
    // Appended only after the ESTOQUE join, because its ON clause refers to ESTOQUE.NUM_LOTE.
    if (f.comValidade)
        r.sql += JuncaoValidade;
    // This is the first bound value. With "E" the condition holds for every row. Otherwise only
    // products with a batch in the stock view pass, since the LEFT JOIN leaves NUM_LOTE null for
    // the rest.
    r.sql += QStringLiteral(" WHERE ('E' = ? OR ESTOQUE.NUM_LOTE IS NOT NULL)");
    r.valores << f.sentido;
    // Prescription type "5" keeps class '1' only, and any other prescription type keeps every
    // class except '1'. Nothing is bound here.
    if (ComReceita(f.tipoMovimento, f.tipoReceituario)) {
        r.sql += f.tipoReceituario == u"5" ? QStringLiteral(" AND (PRODUTO.TIP_CLASSE_TERAPEUTICA = '1')")
                                           : QStringLiteral(" AND (PRODUTO.TIP_CLASSE_TERAPEUTICA <> '1')");
    }
    // "SPP" restricts the list to positive balances whatever `mostrarSemEstoque` says. The clause
    // is appended later, but it has no "?", so its place does not disturb the binding order.
    const bool somenteComEstoque = f.tipoMovimento == u"SPP" || !f.mostrarSemEstoque;
    // This is ANDed with the prescription clause when both apply.
    if (f.distribuidor)
        r.sql += QStringLiteral(" AND (PRODUTO.TIP_CLASSE_TERAPEUTICA = '2')");
    // Without the substring search, the name box adds nothing and `texto` is ignored.
    if (f.qualquerPosicao) {
        r.sql += QStringLiteral(" AND (PRODUTO.DES_PRODUTO || ' ' || PRODUTO.DES_APRESENTACAO LIKE ?)");
        r.valores << padraoQualquerPosicao(f.texto);
    }
    // A product without a batch has a null QTD_ESTOQUE, and a null compared with 0 is not true, so
    // these rows are dropped too.
    if (somenteComEstoque)
        r.sql += QStringLiteral(" AND ESTOQUE.QTD_ESTOQUE > 0");
    r.sql += QStringLiteral(" ORDER BY PRODUTO.DES_PRODUTO, PRODUTO.DES_APRESENTACAO, ESTOQUE.NUM_LOTE");
    return r;
}

// Rows are grouped per product, so the sum adds the balances of all its batches. A product without
// any batch gets a null sum.
SqlComValores SqlLocalizarProdutoEntrada(bool qualquerPosicao, const QString &texto)
{
    SqlComValores r;
    r.sql = QStringLiteral(
        "SELECT PRODUTO.SEQ_PRODUTO, PRODUTO.COD_BARRA, PRODUTO.NUM_REG_MIN_SAUDE, "
        "PRODUTO.DES_PRODUTO || ' ' || PRODUTO.DES_APRESENTACAO AS PRODUTO_APRESENTACAO, PRODUTO.COD_UNIDADE_MEDIDA, "
        "UNIDADE_MEDIDA.DES_UNIDADE_MEDIDA, PRODUTO.TIP_CLASSE_TERAPEUTICA, sum(ESTOQUE.QTD_ESTOQUE) AS QTD_ESTOQUE "
        "FROM PRODUTO LEFT JOIN vw_estoque_atual AS ESTOQUE ON PRODUTO.SEQ_PRODUTO = ESTOQUE.SEQ_PRODUTO "
        "LEFT JOIN UNIDADE_MEDIDA ON UNIDADE_MEDIDA.COD_UNIDADE_MEDIDA = PRODUTO.COD_UNIDADE_MEDIDA "
        "WHERE PRODUTO.DES_PRODUTO IS NOT NULL");
    if (qualquerPosicao) {
        r.sql += QStringLiteral(" AND (PRODUTO.DES_PRODUTO || ' ' || PRODUTO.DES_APRESENTACAO LIKE ?)");
        r.valores << padraoQualquerPosicao(texto);
    }
    r.sql += QStringLiteral(" GROUP BY PRODUTO.SEQ_PRODUTO ORDER BY PRODUTO.DES_PRODUTO, PRODUTO.DES_APRESENTACAO");
    return r;
}

QString ExplicacaoLocalizarProduto(const QString &tipoReceituario, const QString &desTipoReceituario)
{
    // "5" names the antimicrobial class and any other type names the controlled class, the same
    // split that SqlLocalizarProduto filters on.
    return QStringLiteral("Consta na listagem abaixo, somente medicamentos da classe terapêutica ")
           + (tipoReceituario == u"5" ? QStringLiteral("ANTIMICROBIANO") : QStringLiteral("SUJEITO A CONTROLE ESPECIAL"))
           + QStringLiteral(", condizentes com o receituário: ") + desTipoReceituario
           + QStringLiteral("  selecionado na tela anterior.");
}

QString MensagemListaProdutoVazia(const QString &tipoReceituario)
{
    // Without a prescription type, the generic message is returned.
    if (tipoReceituario.isEmpty())
        return MsgNenhumMedicamento;
    return QStringLiteral("Nenhum medicamento encontrado para o tipo de receituário selecionado.\n\r")
           + QStringLiteral("Verifique se existe algum medicamento com classe terapêutica \"")
           + (tipoReceituario == u"5" ? QStringLiteral("Antimicrobiano") : QStringLiteral("Sujeito a Controle Especial"))
           + QStringLiteral("\" ou altere o tipo do receituário!");
}

// A null balance counts as no stock.
bool SemEstoque(const QVariant &estoque) { return estoque.isNull() || estoque.toDouble() <= 0; }

bool PodeEscolherProduto(const QString &sentido, const QVariant &estoque)
{
    // With "E", a row may be chosen even when its balance is zero or negative.
    return sentido == u"E" || !SemEstoque(estoque);
}

// Bounds are inclusive. `hoje` itself is Vencida, `hoje`+10 days is Proxima and `hoje`+11 days is
// Valida. An invalid date, as read from a null column, is Nenhuma.
CorValidade CorDaValidade(const QDate &validade, const QDate &hoje)
{
    if (!validade.isValid())
        return CorValidade::Nenhuma;
    if (validade <= hoje)
        return CorValidade::Vencida;
    if (validade <= hoje.addDays(10))
        return CorValidade::Proxima;
    return CorValidade::Valida;
}

QString TextoClasseTerapeutica(const QVariant &classe)
{
    const QString c = texto(classe);
    // Any other value, including an empty one, is shown as stored.
    if (c == u"1")
        return QStringLiteral("1 - Antimicrobiano");
    if (c == u"2")
        return QStringLiteral("2 - Sujeito a controle especial");
    return c;
}

// Folded once here, so each `procura` only folds its prefix. Both sides use Database::fold, so the
// comparison agrees with the database's.
IndicePrefixo::IndicePrefixo(QStringList textos) : m_dobrados(std::move(textos))
{
    for (QString &t : m_dobrados)
        t = Database::fold(t);
}

int IndicePrefixo::procura(const QString &prefixo) const
{
    // An empty prefix gives -1 here, whereas PosicaoPorNome returns row 0 for it.
    if (prefixo.isEmpty())
        return -1;
    const QString p = Database::fold(prefixo);
    // A linear scan returning the first hit, since the rows need not be in folded order.
    for (int i = 0; i < m_dobrados.size(); ++i)
        if (m_dobrados[i].startsWith(p))
            return i;
    return -1;
}

QString PrefixoRegistro(const QString &digitado)
{
    // Non-digits are dropped before formatting, and the cut keeps what the format puts before its
    // first blank.
    const QString formatado = FormataRegistroMS(SomenteNumeros(digitado));
    const qsizetype branco = formatado.indexOf(u' ');
    return branco < 0 ? formatado : formatado.left(branco);
}

PosicaoCodigoBarra PosicionaCodigoBarra(const QStringList &codigos, const QVariantList &estoques, const QString &codigo,
                                        bool pulaSemEstoque)
{
    PosicaoCodigoBarra r;
    // A blank code leaves `linha` at -1 and `escolher` false.
    const QString procurado = codigo.trimmed();
    if (procurado.isEmpty())
        return r;
    // The first row whose code equals the trimmed text exactly.
    r.linha = int(codigos.indexOf(procurado));
    if (r.linha < 0)
        return r;
    // Without skipping, the first row is chosen even when its balance is zero.
    if (!pulaSemEstoque) {
        r.escolher = true;
        return r;
    }
    // Only consecutive rows with the same code are examined. `estoques.value(i)` past its end
    // gives a null value, which counts as no stock. For codes [X, X, Y] with balances [0, 5, 3], X
    // gives `linha` 1 with `escolher` true.
    for (int i = r.linha; i < codigos.size() && codigos[i] == procurado; ++i)
        if (!SemEstoque(estoques.value(i))) {
            r.linha = i;
            r.escolher = true;
            return r;
        }
    // Every batch of the code is at zero: the list stays on its first one and nothing is chosen.
    return r;
}

// The names are the aliases of SqlLocalizarProduto. ESTOQUE, COD_UNIDADE_MEDIDA and
// NUM_PESSOA_LABORATORIO stay QVariant, so a null stays distinct from zero.
ProdutoEscolhido LeProdutoEscolhido(const std::function<QVariant(const QString &)> &v)
{
    ProdutoEscolhido p;
    p.SEQ_PRODUTO = v(QStringLiteral("SEQ_PRODUTO")).toLongLong();
    p.NUM_LOTE = texto(v(QStringLiteral("NUM_LOTE")));
    p.TIP_CLASSE_TERAPEUTICA = texto(v(QStringLiteral("TIP_CLASSE_TERAPEUTICA")));
    p.ESTOQUE = v(QStringLiteral("ESTOQUE"));
    p.DES_PRODUTO = texto(v(QStringLiteral("DES_PRODUTO")));
    p.DES_APRESENTACAO = texto(v(QStringLiteral("DES_APRESENTACAO")));
    p.PRODUTO_APRESENTACAO = texto(v(QStringLiteral("PRODUTO_APRESENTACAO")));
    p.NUM_REG_MIN_SAUDE = texto(v(QStringLiteral("NUM_REG_MIN_SAUDE")));
    p.COD_DCB = texto(v(QStringLiteral("COD_DCB")));
    p.SIT_ANVISA = texto(v(QStringLiteral("SIT_ANVISA")));
    p.COD_UNIDADE_MEDIDA = v(QStringLiteral("COD_UNIDADE_MEDIDA"));
    p.COD_BARRA = texto(v(QStringLiteral("COD_BARRA")));
    p.SIT_USO_PROLONGADO = texto(v(QStringLiteral("SIT_USO_PROLONGADO")));
    p.NUM_PESSOA_LABORATORIO = v(QStringLiteral("NUM_PESSOA_LABORATORIO"));
    p.NOM_PESSOA_LABORATORIO = texto(v(QStringLiteral("NOM_PESSOA_LABORATORIO")));
    const QVariant validade = v(QStringLiteral("CALC_DAT_VALIDADE"));
    // A null column becomes an invalid QDate, which CorDaValidade maps to Nenhuma.
    p.CALC_DAT_VALIDADE = validade.isNull() ? QDate() : validade.toDate();
    return p;
}

// Reads the aliases of SqlLocalizarProdutoEntrada. QTD_ESTOQUE stays a QVariant, so a product
// without batches keeps its null sum.
ProdutoEntradaEscolhido LeProdutoEntradaEscolhido(const std::function<QVariant(const QString &)> &v)
{
    ProdutoEntradaEscolhido p;
    p.SEQ_PRODUTO = v(QStringLiteral("SEQ_PRODUTO")).toLongLong();
    p.COD_BARRA = texto(v(QStringLiteral("COD_BARRA")));
    p.NUM_REG_MIN_SAUDE = texto(v(QStringLiteral("NUM_REG_MIN_SAUDE")));
    p.PRODUTO_APRESENTACAO = texto(v(QStringLiteral("PRODUTO_APRESENTACAO")));
    p.COD_UNIDADE_MEDIDA = v(QStringLiteral("COD_UNIDADE_MEDIDA"));
    p.DES_UNIDADE_MEDIDA = texto(v(QStringLiteral("DES_UNIDADE_MEDIDA")));
    p.TIP_CLASSE_TERAPEUTICA = texto(v(QStringLiteral("TIP_CLASSE_TERAPEUTICA")));
    p.QTD_ESTOQUE = v(QStringLiteral("QTD_ESTOQUE"));
    return p;
}
