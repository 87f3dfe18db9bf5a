/*
 * Carries out the transmission window's rules over the TRANSMISSAO and PRODUTO tables and the
 * movement repository. For Nova, leDadosNovo reads the rows, verificaNovo applies the guards in a
 * fixed order, and avaliaNovo joins the two and saves the list of bad registrations. propoePeriodo
 * and verificaPeriodo work only on dates; ultimoFimConsiderado and fimAnterior supply their
 * database inputs. geraXml writes the support-mode traces, builds the file and saves what it left
 * out. The remaining functions only compose texts and file names.
 */
#include "sngpc/Transmissao2.h"
#include "frame/RastroSql.h"

#include "frame/Funcoes.h"
#include "platform/Errors.h"
#include "platform/db/Database.h"
#include "sngpc/MensagemSngpc.h"
#include "sngpc/MensagemSngpcRepositorio.h"

#include <QFile>
#include <QSaveFile>
#include <QSqlQuery>

namespace Transmissao2 {

namespace {

// The line break of the window's messages, the same "\n\r" the header's texts use.
const QString Quebra = QStringLiteral("\n\r");

QString dma(const QDate &d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

// A null column gives a null date; only the first ten characters are parsed, so a stored timestamp
// keeps just its yyyy-MM-dd part, and text that is not ISO also gives a null date.
QDate data(const QVariant &v)
{
    return v.isNull() ? QDate() : QDate::fromString(v.toString().left(10), Qt::ISODate);
}

// Reads by column name, so a query only needs to select these three columns, in any order.
Ultima ultima(const QSqlQuery &q)
{
    return {q.value(QStringLiteral("DES_RESULTADO_TRANSMISSAO")).toString(), q.value(QStringLiteral("SIT_ACEITO")).toString(),
            q.value(QStringLiteral("TIP_TRANSMISSAO")).toString()};
}

// QSaveFile writes a temporary file and replaces `caminho` only on commit, so a failed write
// leaves the previous file in place and raises Error with the path and the reason.
void gravaTexto(const QString &caminho, const QString &texto)
{
    QSaveFile f(caminho);
    const QByteArray bytes = texto.toUtf8();
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw Error(QStringLiteral("Não foi possível gravar o arquivo %1.\n\r%2").arg(caminho, f.errorString()));
}

} // namespace

DadosNovo leDadosNovo(Database &db, const QDate &inventario)
{
    DadosNovo d;
    d.inventario = inventario;
    // Every row sharing the largest end date, in key order; an empty table gives none, since the
    // subquery yields NULL.
    QSqlQuery q = db.exec(QStringLiteral(
        "SELECT DES_RESULTADO_TRANSMISSAO, SIT_ACEITO, TIP_TRANSMISSAO, DES_HASH FROM TRANSMISSAO "
        "WHERE DAT_FIM_PERIODO = (SELECT MAX(DAT_FIM_PERIODO) FROM TRANSMISSAO) ORDER BY SEQ_TRANSMISSAO"));
    while (q.next())
        d.ultimasPorFim << ultima(q);
    // At most one row; with an empty table ultimaPorChave stays empty and guard 6 is skipped.
    q = db.exec(QStringLiteral("SELECT DES_RESULTADO_TRANSMISSAO, TIP_TRANSMISSAO, SIT_ACEITO FROM TRANSMISSAO "
                               "WHERE SEQ_TRANSMISSAO = (SELECT MAX(SEQ_TRANSMISSAO) FROM TRANSMISSAO)"));
    if (q.next())
        d.ultimaPorChave = ultima(q);
    // ifnull keeps a product whose name or presentation is null from turning the whole label into
    // NULL.
    q = db.exec(QStringLiteral("SELECT ifnull(DES_PRODUTO, '') || ' ' || ifnull(DES_APRESENTACAO, '') AS PRODUTO, "
                               "NUM_REG_MIN_SAUDE FROM PRODUTO ORDER BY DES_PRODUTO, DES_APRESENTACAO"));
    while (q.next())
        d.produtos << ProdutoRegistro{q.value(0).toString(), q.value(1).toString()};
    return d;
}

QStringList produtosComRegistroInvalido(const QVector<ProdutoRegistro> &produtos)
{
    QStringList linhas;
    for (const ProdutoRegistro &p : produtos) {
        // Only a registration whose SomenteNumeros form has exactly 13 characters passes.
        if (SomenteNumeros(p.registro).size() == 13)
            continue;
        // Lines are numbered from 1 by the count of refused products, so the numbers have no gaps.
        linhas << QString::number(linhas.size() + 1) + QStringLiteral(") ")
                      + trimBlanks(p.produto + QStringLiteral("     Código Errado:") + p.registro);
    }
    return linhas;
}

RecusaNovo verificaNovo(const DadosNovo &d, const QDate &hoje, const QString &pastaSistema)
{
    RecusaNovo r;
    if (!d.inventario.isValid()) {
        r.mensagem = MsgInventarioNaoEncerrado;
        return r;
    }
    // The first allowed day is two days after the inventory: with inventory on day D, day D+1 is
    // refused and the message names D+2.
    if (hoje < d.inventario.addDays(2)) {
        r.mensagem = MsgTransmissaoAPartirDe + dma(d.inventario.addDays(2));
        return r;
    }
    // Any row of the latest period still without a result refuses, and its type picks the
    // inventory or the movement text.
    for (const Ultima &u : d.ultimasPorFim)
        if (u.resultado.isEmpty()) {
            r.mensagem = u.tipo != EstadoTransmissao::TipoInventario ? MsgUltimoXmlNaoEnviado : MsgInventarioNaoEnviado;
            return r;
        }
    if (d.ultimaPorChave && d.ultimaPorChave->sitAceito != u"S") {
        r.mensagem = d.ultimaPorChave->tipo != EstadoTransmissao::TipoInventario ? MsgUltimaNaoAceita : MsgInventarioNaoAceito;
        return r;
    }
    // Reached only when every earlier guard passed, so the list is empty whenever an earlier guard
    // refused.
    r.produtosInvalidos = produtosComRegistroInvalido(d.produtos);
    if (!r.produtosInvalidos.isEmpty()) {
        QString m = r.produtosInvalidos.size() == 1
                        ? QStringLiteral("O produto abaixo está com o nº de registro Min. Saúde inválido:")
                        : QStringLiteral("Os produtos abaixo estão com os nº de registro Min. Saúde inválidos:");
        m += Quebra + Quebra;
        for (const QString &l : r.produtosInvalidos)
            m += l + Quebra;
        m += Quebra + QStringLiteral("Acesse a opção do Menu \"Cadastro de Medicamento → Medicamento\" e faça a correção antes de fazer a transmissão.")
             + Quebra + QStringLiteral("Todos os códigos devem ter 13 dígitos.") + Quebra
             + QStringLiteral("Esta relação foi salva no arquivo: ") + pastaSistema + ArquivoProdutosInvalidos;
        r.mensagem = m;
    }
    return r;
}

RecusaNovo avaliaNovo(Database &db, const QDate &inventario, const QDate &hoje, const QString &pastaSistema)
{
    RecusaNovo r = verificaNovo(leDadosNovo(db, inventario), hoje, pastaSistema);
    // The list is joined with plain "\n" and ends in one, unlike the on-screen message, which uses
    // Quebra.
    if (!r.produtosInvalidos.isEmpty())
        gravaTexto(pastaSistema + ArquivoProdutosInvalidos, r.produtosInvalidos.join(u'\n') + u'\n');
    return r;
}

QDate ultimoFimConsiderado(Database &db)
{
    return data(db.scalar(QStringLiteral("SELECT MAX(DAT_FIM_PERIODO) FROM TRANSMISSAO "
                                         "WHERE SIT_ACEITO = 'S' OR DES_ERROS IS NULL OR DES_ERROS = ''")));
}

// Seven days from the day after the inventory, unless a later period was already considered. The
// end is then pulled back to yesterday, and a start left after the end becomes a one-day period.
// Example: inventory D, last end D+7, today D+8 gives D+8..D+14, then D+8..D+7, then D+8..D+8.
Periodo propoePeriodo(const QDate &inventario, const QDate &ultimoFim, const QDate &hoje)
{
    Periodo p{inventario.addDays(1), inventario.addDays(7)};
    if (ultimoFim.isValid() && ultimoFim >= p.inicio) {
        p.inicio = ultimoFim.addDays(1);
        p.fim = p.inicio.addDays(6);
    }
    if (hoje <= p.fim)
        p.fim = hoje.addDays(-1);
    if (p.inicio > p.fim)
        p.fim = p.inicio;
    return p;
}

RecusaPeriodo verificaPeriodo(const QDate &inicio, const QDate &fim, const QDate &transmissao, const QDate &anterior,
                              const QDate &hoje)
{
    // The checks run in this order and the first failure wins; the focus names the field the
    // window should select.
    if (inicio >= hoje)
        return {MsgInicioNaoMenorQueHoje, Foco::Nenhum};
    // A null `anterior` skips this check.
    if (anterior.isValid() && inicio <= anterior)
        return {MsgInicioDeveSerMaior + dma(anterior) + u'.', Foco::Nenhum};
    if (inicio > fim)
        return {MsgInicioDeveSerMenor, Foco::Fim};
    // More than six days apart means more than seven days counted inclusively: start D and end D+7
    // gives 7, refused with D+6 as the last allowed end.
    if (inicio.daysTo(fim) > 6)
        return {MsgFimNaoPodeSerMaior + dma(inicio.addDays(6)), Foco::Fim};
    if (!transmissao.isValid())
        return {MsgInformeDataTransmissao, Foco::Transmissao};
    if (transmissao < fim)
        return {MsgDataTransmissaoInvalida, Foco::Transmissao};
    return {};
}

QDate fimAnterior(Database &db, qint64 seq, const QDate &inventario)
{
    // With key 0 no row is smaller, so an unsaved period falls back to the inventory date.
    const QDate d = data(db.scalar(
        QStringLiteral("SELECT MAX(DAT_FIM_PERIODO) FROM TRANSMISSAO WHERE SEQ_TRANSMISSAO < ?"), {seq}));
    return d.isValid() ? d : inventario;
}

Geracao geraXml(Database &db, const QDate &inicio, const QDate &fim, const QString &cnpjEmissor,
                const QString &pastaSistema, bool administrador)
{
    // The trace files are written before the tables are read, numbered from 1, so they exist even
    // when reading raises DbError.
    if (administrador) {
        const QStringList textos = MensagemSngpcRepositorio::textosRastro(inicio, fim);
        for (int i = 0; i < textos.size(); ++i)
            RastroSql::gravaEm(pastaSistema, QStringLiteral("sql%1.sql").arg(i + 1), textos[i]);
    }
    const MensagemSngpc::Resultado r =
        MensagemSngpc::monta(MensagemSngpcRepositorio::le(db, inicio, fim, cnpjEmissor));
    // The file is returned even when inconsistencies exist; the entries they concern are the ones
    // left out of it.
    Geracao g{r.texto(), r.inconsistencias};
    // With no inconsistencies an existing inconsistencias.txt is left as it was.
    if (!g.inconsistencias.isEmpty())
        gravaTexto(pastaSistema + ArquivoInconsistencias, g.inconsistencias.join(u'\n') + u'\n');
    return g;
}

QString recusaExclusao(const QString &sitAceito, const QString &resultado, const QString &hash)
{
    // Accepted comes first, then a non-blank result, then a set hash; each gives its own text.
    if (sitAceito == u"S")
        return MsgExclusaoAceita;
    if (!resultado.trimmed().isEmpty())
        return MsgExclusaoTransmitida;
    if (!hash.isEmpty())
        return MsgExclusaoEnviada;
    return {};
}

QString recomendacao(const QString &siteSngpc)
{
    return QStringLiteral(
               "RECOMENDAÇÃO IMPORTANTE!!!\n\r\n\rRecomenda-se que antes de se fazer uma transmissão, o farmacêutico "
               "consulte no site da ANVISA\n\rse o arquivo XML transmitido anteriormente foi validado.\n\r\n\rOcorrendo a "
               "hipótese de o arquivo NÃO TER SIDO VALIDADO, o farmacêutico deverá identificar os erros\n\r(geralmente são "
               "erros de preenchimento) e providenciar as devidas correções, conforme for o caso,\n\re em seguida executar "
               "novamente tal transmissão, pois as próximas transmissões não serão validadas pela ANVISA\n\renquanto não "
               "forem corrigidos os erros da transmissão anterior.\n\r\n\rPara proceder tal consulta basta acessar o endereço ")
           + siteSngpc + QStringLiteral(" e em seguida escolher no menu a opção:\n\r")
           + QStringLiteral("\"Relatórios\"->\"Status da transmissão\".");
}

// Formats the count as given, with no singular or plural choice beyond the "(s)" forms.
QString mensagemInconsistencias(int quantidade)
{
    return QStringLiteral("Encontrada(s) ") + QString::number(quantidade)
           + QStringLiteral(" inconsistência(s) nos lançamentos.") + Quebra
           + QStringLiteral("Este(s) lançamento(s) não foi(ram) incluído(s) no XML.") + Quebra
           + QStringLiteral("A seguir, será exibido o relatório da(s) inconsistência(s) identificando a origem da(s) mesma(s).")
           + Quebra + QStringLiteral("Faça a correção e tente transmitir novamente.");
}

QString tituloXml(const QDate &inicio, const QDate &fim)
{
    return QStringLiteral("XML Movimentação ") + dma(inicio) + QStringLiteral(" a ") + dma(fim);
}

QString nomeArquivoXml(const QDate &inicio, const QDate &fim)
{
    // The dates' slashes become hyphens, since "/" cannot appear in a file name, giving names like
    // "XML MOV dd-MM-yyyy a dd-MM-yyyy.xml".
    QString nome = QStringLiteral("XML MOV ") + dma(inicio) + QStringLiteral(" a ") + dma(fim) + QStringLiteral(".xml");
    return nome.replace(u'/', u'-');
}

} // namespace Transmissao2
