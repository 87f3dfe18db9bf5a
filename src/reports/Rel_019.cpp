/*
 * Produces the controlled-products book for one list. verificaCriterios checks the window's input.
 * calcula reads note items and losses from the first day of the counting month, folds them into
 * one line per registration, day and party, carries a running balance from the stock before that
 * month, then drops the lines outside the period. carrega loads the lines, monta and montaTermo
 * rebuild the page and term reports from scratch, contaFolhas paginates the whole document to
 * write the sheet count into the terms, and antesBanda and antesItem set texts while printing.
 * Balances are computed before the period filter, so the first printed balance already holds the
 * earlier movements of the counting month.
 */
#include "reports/Rel_019.h"

#include "frame/Funcoes.h"
#include "frame/RastroSql.h"
#include "frame/global.h"
#include "platform/db/Database.h"
#include "platform/report/Relatorio.h"
#include "reports/ItensRelatorio.h"
#include "stock/LedgerDates.h"

#include <QFontMetricsF>
#include <QRegularExpression>
#include <QSqlQuery>

using namespace report;
using relatorios::rotulo;

namespace livro {

namespace {

// Printed centred in bold at the top of each term.
const QString NomeSistemaLivro =
    QStringLiteral("Sistema Nacional de Gerenciamento de Produtos Controlados - QUIVAREL");

// Month names of "Hoje", fixed whatever the system's language.
const QStringList NomesMeses = {QStringLiteral("janeiro"),  QStringLiteral("fevereiro"), QStringLiteral("março"),
                                QStringLiteral("abril"),    QStringLiteral("maio"),      QStringLiteral("junho"),
                                QStringLiteral("julho"),    QStringLiteral("agosto"),    QStringLiteral("setembro"),
                                QStringLiteral("outubro"),  QStringLiteral("novembro"),  QStringLiteral("dezembro")};

// The columns of a book line: x and width, in pixels of the printable width.
struct Coluna
{
    const char *nome;
    double x;
    double largura;
};
// Columns abut: each x is the previous x plus its width, so the last ends at 632 + 86 = 718,
// LarguraLinha; monta insets each detail item 2 pixels on both sides.
const Coluna Colunas[] = {
    {"qrdDia", 0, 28},        {"qrdMes", 28, 28},         {"qrdAno", 56, 40},     {"qrdPessoa", 96, 200},
    {"qrdEntrada", 296, 50},  {"qrdSaida", 346, 50},      {"qrdPerda", 396, 50},  {"qrdSaldo", 446, 56},
    {"imgAssinatura", 502, 130}, {"qrdObservacoes", 632, 86},
};
// The right edge of the last column, also the width of the term's full-line labels and rules.
const double LarguraLinha = 718;
// Height of the single band that holds a whole term.
const double AlturaTermo = 655;

// Measures with the same Fonte the labels print with, so a following label can start where the
// text ends.
double larguraTexto(const QString &texto, int pixels, bool negrito = false)
{
    Fonte f;
    f.pixels = pixels;
    f.negrito = negrito;
    return QFontMetricsF(f.qfont()).horizontalAdvance(texto);
}

// A text of the term followed by its value label (bold), in 15-pixel type.
void textoEValor(Banda &banda, const QString &texto, const QString &valor, double x,
                 double y, double largura = 0)
{
    // The value starts 6 pixels after the measured text; the text label's name drops the value
    // name's first three characters, e.g. qrlFirma gives qrlTextoFirma.
    const double lt = larguraTexto(texto, 15) + 6;
    banda.itens.push_back(rotulo(QStringLiteral("qrlTexto") + valor.mid(3), texto, x, y, lt, 15));
    // Without a width the value runs to the end of the line, LarguraLinha - x - lt.
    banda.itens.push_back(rotulo(valor, QString(), x + lt, y, largura > 0 ? largura : LarguraLinha - x - lt,
                                 15, true));
}

// One term, opening or closing: the same labels under either title.
void adicionaTermo(Banda &banda, const QString &titulo)
{
    banda.itens.push_back(rotulo(QStringLiteral("qrlNomeSistema"), NomeSistemaLivro, 0, 2, LarguraLinha,
                                 16, true, Alinhamento::Centro));
    banda.itens.push_back(rotulo(QStringLiteral("qrlNomeTermo"), titulo, 0, 60, LarguraLinha, 16, true,
                                 Alinhamento::Centro));
    const double x = 30;
    // Rows start at y 130 and move down 34 pixels each.
    double y = 130;
    const double passo = 34;
    // "Este livro que contém" [sheets] "folha(s) enumeradas ...": the count stands in the gap.
    const QString antes = QStringLiteral("Este livro que contém");
    // The static text keeps blanks where the bold qrlFolhas label, 48 wide, is laid over it right
    // after "Este livro que contém ".
    const double xFolhas = x + larguraTexto(antes + QStringLiteral(" "), 15);
    banda.itens.push_back(rotulo(QStringLiteral("qrlTextoLivro"),
                                 antes + QStringLiteral("           folha(s) enumeradas tipograficamente à máquina"),
                                 x, y, LarguraLinha - x, 15));
    banda.itens.push_back(rotulo(QStringLiteral("qrlFolhas"), QString(), xFolhas, y, 48, 15, true));
    y += passo;
    textoEValor(banda, QStringLiteral("servirá para o registro de"), QStringLiteral("qrlTitulo"), x, y);
    y += passo;
    textoEValor(banda, QStringLiteral("Da firma:"), QStringLiteral("qrlFirma"), x, y);
    y += passo;
    textoEValor(banda, QStringLiteral("Farmácia:"), QStringLiteral("qrlFarmacia"), x, y);
    y += passo;
    textoEValor(banda, QStringLiteral("Farmacêutico(a):"), QStringLiteral("qrlFarmaceutico"), x, y);
    y += passo;
    textoEValor(banda, QStringLiteral("Estabelecido à"), QStringLiteral("qrlEndereco"), x, y);
    y += passo;
    // City and state share a row: the city's value is 330 wide and the state starts at x 480.
    textoEValor(banda, QStringLiteral("Na cidade de "), QStringLiteral("qrlCidade"), x, y, 330);
    textoEValor(banda, QStringLiteral("Estado"), QStringLiteral("qrlEstado"), 480, y, 120);
    y += passo;
    textoEValor(banda, QStringLiteral("Inscrição Estadual Nº"), QStringLiteral("qrlInscricao"), x, y);
    y += passo;
    const QString cgc = QStringLiteral("Inscrição no Cadastro Geral do Contribuinte do Ministério da Fazenda Nº");
    banda.itens.push_back(rotulo(QStringLiteral("qrlTextoCnpj"), cgc, x, y, LarguraLinha - x, 15));
    // The registration number prints on its own row, 22 pixels below its long caption.
    y += 22;
    banda.itens.push_back(rotulo(QStringLiteral("qrlCnpj2"), QString(), x, y, LarguraLinha - x, 15, true));
    y += 70;
    banda.itens.push_back(rotulo(QStringLiteral("qrlLocalData"), QString(), 0, y, LarguraLinha, 15, true,
                                 Alinhamento::Centro));
    y += 90;
    Item linha;
    linha.nome = QStringLiteral("shpLinha");
    linha.tipo = Item::Tipo::Linha;
    // The signature line is centred, running from 180 to 718 - 180 = 538.
    linha.geometria = QRectF(180, y, LarguraLinha - 360, 0);
    banda.itens.push_back(linha);
    banda.itens.push_back(rotulo(QStringLiteral("qrlTextoAssinatura"),
                                 QStringLiteral("(Assinatura e carimbo da Autoridade Sanitária)"), 0, y + 4,
                                 LarguraLinha, 15, false, Alinhamento::Centro));
}

// A vertical rule from the band's top down to altura.
Item regua(double x, double altura)
{
    Item r;
    r.tipo = Item::Tipo::LinhaVertical;
    r.geometria = QRectF(x, 0, 0, altura);
    return r;
}

// A rule across the full line width at height y.
Item linhaHorizontal(double y)
{
    Item l;
    l.tipo = Item::Tipo::Linha;
    l.geometria = QRectF(0, y, LarguraLinha, 0);
    return l;
}

} // namespace

// The product flag column of lists 1 to 3; any other list gives an empty text, for which
// movimentos runs no query.
QString flagDaLista(int lista)
{
    switch (lista) {
    case 1: return QStringLiteral("SIT_BMPO");
    case 2: return QStringLiteral("SIT_RMNRA");
    case 3: return QStringLiteral("SIT_RMNRB");
    default: return {};
    }
}

// Checks run in order and the first failure is returned with its message, box kind and the field
// to focus; none means the criteria pass.
std::optional<FalhaCriterio> verificaCriterios(int lista, const QString &dataInicial, const QString &dataFinal)
{
    using C = FalhaCriterio::Caixa;
    if (lista < 1)
        return FalhaCriterio{MsgSelecioneLista, C::Erro, QStringLiteral("fldTipoLista")};
    if (relatorios::semDigitos(dataInicial))
        return FalhaCriterio{MsgInformeDataInicial, C::Erro, QStringLiteral("fldDataInicial")};
    if (relatorios::semDigitos(dataFinal))
        return FalhaCriterio{MsgInformeDataFinal, C::Erro, QStringLiteral("fldDataFinal")};
    // The period check is shared with other reports; only its invalid-date messages are reworded
    // here, other failures pass unchanged.
    auto falha = relatorios::verificaPeriodo(dataInicial, dataFinal);
    // The book words an invalid date its own way.
    if (falha && falha->mensagem == relatorios::MsgDataInicialInvalida)
        falha->mensagem = MsgDataInicialInvalida;
    else if (falha && falha->mensagem == relatorios::MsgDataFinalInvalida)
        falha->mensagem = MsgDataFinalInvalida;
    return falha;
}

// E.g. step 2 gives "Passo 2/4".
QString textoPasso(int passo) { return QStringLiteral("Passo %1/4").arg(passo); }

QDate inicioContagem(const QDate &inicio)
{
    // mes is a ledger month index, split back into year and month; the result is always the first
    // day of that month.
    const int mes = relatorios::mesContagem(inicio, relatorios::mesInventario());
    return QDate(ledger::yearOf(mes), ledger::monthOf(mes), 1);
}

QVector<Movimento> movimentos(Database &db, const Criterios &criterios)
{
    const QString flag = flagDaLista(criterios.lista);
    const QString dataNota = ledger::noteDateExpression(QStringLiteral("n"));
    const QString dataPerda = QStringLiteral("l.") + ledger::lossDateColumn();
    // Every note item and every loss of the list's medicines that have a DCB; the party of a note
    // without a person is empty (the movement still counts).
    const QString sql =
        QStringLiteral(
            "SELECT OPERACAO, DATA, DES_PRODUTO, DES_APRESENTACAO, NUM_REG_MIN_SAUDE, COD_DCB, DES_DCB, NOM_PESSOA, "
            "SUM(QUANTIDADE) AS QUANTIDADE FROM ("
            "SELECT n.COD_TIPO_OPERACAO_NF AS OPERACAO, substr(%1, 1, 10) AS DATA, p.DES_PRODUTO, p.DES_APRESENTACAO, "
            "p.NUM_REG_MIN_SAUDE, p.COD_DCB, d.DES_DCB, i.QTD_PRODUTO AS QUANTIDADE, "
            "ifnull(iif(pe.NOM_FANTASIA <> '', pe.NOM_FANTASIA, pe.NOM_PESSOA), '') AS NOM_PESSOA "
            "FROM NOTA_FISCAL n JOIN NOTA_FISCAL_ITEM i ON i.SEQ_NOTA_FISCAL = n.SEQ_NOTA_FISCAL "
            "JOIN PRODUTO p ON p.SEQ_PRODUTO = i.SEQ_PRODUTO JOIN DCB d ON d.COD_DCB = p.COD_DCB "
            "LEFT JOIN PESSOA pe ON pe.NUM_PESSOA = n.NUM_PESSOA "
            "WHERE %1 >= ? AND %1 < ? AND p.%3 = 'S' "
            "UNION ALL "
            "SELECT 'SPP' AS OPERACAO, substr(%2, 1, 10) AS DATA, p.DES_PRODUTO, p.DES_APRESENTACAO, "
            "p.NUM_REG_MIN_SAUDE, p.COD_DCB, d.DES_DCB, l.QTD_PRODUTO_PERDA AS QUANTIDADE, '' AS NOM_PESSOA "
            "FROM SAIDA_PRODUTO_PERDA l JOIN PRODUTO p ON p.SEQ_PRODUTO = l.SEQ_PRODUTO "
            "JOIN DCB d ON d.COD_DCB = p.COD_DCB "
            "WHERE %2 >= ? AND %2 < ? AND p.%3 = 'S'"
            ") GROUP BY OPERACAO, DATA, DES_PRODUTO, DES_APRESENTACAO, NUM_REG_MIN_SAUDE, COD_DCB, DES_DCB, NOM_PESSOA "
            "ORDER BY NUM_REG_MIN_SAUDE, DATA, NOM_PESSOA")
            .arg(dataNota, dataPerda, flag.isEmpty() ? QStringLiteral("SEQ_PRODUTO") : flag);
    // Rows are read from the counting month's first day up to, not including, the day after fim,
    // so fim is included; days before inicio feed the balances and are dropped later.
    const QString de = inicioContagem(criterios.inicio).toString(Qt::ISODate);
    const QString ate = criterios.fim.addDays(1).toString(Qt::ISODate);
    const QVariantList valores{de, ate, de, ate};
    RastroSql::grava(RastroMovimentos, sql, valores);
    QVector<Movimento> r;
    // With no flag the SQL is still built, with SEQ_PRODUTO in the flag's place, and traced, but
    // never run.
    if (flag.isEmpty())
        return r;
    QSqlQuery q = db.exec(sql, valores);
    while (q.next()) {
        Movimento m;
        m.operacao = q.value(0).toString();
        // DATA is already cut to ten characters by substr, so it parses as an ISO date.
        m.data = QDate::fromString(q.value(1).toString(), Qt::ISODate);
        m.produto = q.value(2).toString();
        m.apresentacao = q.value(3).toString();
        m.numMs = q.value(4).toString();
        // The party is column 7 and the summed quantity column 8.
        m.pessoa = q.value(7).toString();
        m.quantidade = q.value(8).toInt();
        r.push_back(std::move(m));
    }
    return r;
}

// Relies on the query's order by registration, date and party: movements with the same key must be
// adjacent to share a line, and a key seen again after another one starts a second line.
QVector<Linha> dobra(const QVector<Movimento> &movimentos, const std::function<void(int)> &progresso)
{
    QVector<Linha> linhas;
    for (int k = 0; k < movimentos.size(); ++k) {
        const Movimento &m = movimentos[k];
        if (progresso)
            progresso(k + 1);
        // E.g. registration "123", a date and party "X" give "123" + the date as yyyyMMdd + "X".
        const QString chave = m.numMs + m.data.toString(QStringLiteral("yyyyMMdd")) + m.pessoa;
        if (linhas.isEmpty() || linhas.last().chave != chave) {
            Linha l;
            l.chave = chave;
            l.numMs = m.numMs;
            l.pessoa = m.pessoa;
            // Name, date and party come from the line's first movement.
            l.medicamento = PrimeiraMaiuscula(m.produto + QStringLiteral(" ") + m.apresentacao);
            l.data = m.data;
            linhas.push_back(std::move(l));
        }
        Linha &l = linhas.last();
        // "SPP" is tested first because it also starts with S; other S operations are outputs, E
        // ones entries, and any other code adds to nothing.
        if (m.operacao.compare(QStringLiteral("SPP"), Qt::CaseInsensitive) == 0)
            l.perda += m.quantidade;
        else if (m.operacao.startsWith(u'S', Qt::CaseInsensitive))
            l.saida += m.quantidade;
        else if (m.operacao.startsWith(u'E', Qt::CaseInsensitive))
            l.entrada += m.quantidade;
    }
    return linhas;
}

// Maps each registration to its summed stock; a registration with no earlier row is absent.
QHash<QString, int> saldosAnteriores(Database &db, int mes)
{
    // Per product and batch the row of its latest month before `mes`, then summed per registration.
    const QString sql = QStringLiteral("SELECT p.NUM_REG_MIN_SAUDE, SUM(u.QTD_ESTOQUE) FROM (%1) u "
                                       "JOIN PRODUTO p ON p.SEQ_PRODUTO = u.SEQ_PRODUTO GROUP BY p.NUM_REG_MIN_SAUDE")
                            .arg(relatorios::sqlUltimoEstoqueAntes());
    const QVariantList valores{mes};
    RastroSql::grava(RastroEstoque, sql, valores);
    QHash<QString, int> r;
    QSqlQuery q = db.exec(sql, valores);
    while (q.next())
        r.insert(q.value(0).toString(), q.value(1).toInt());
    return r;
}

void calculaSaldos(QVector<Linha> &linhas, const QHash<QString, int> &saldos)
{
    // Lines arrive grouped by registration, so at the first line of each group the balance
    // restarts from that registration's earlier stock, 0 when absent.
    int saldo = 0;
    for (int k = 0; k < linhas.size(); ++k) {
        Linha &l = linhas[k];
        if (k == 0 || l.numMs != linhas[k - 1].numMs)
            saldo = saldos.value(l.numMs, 0);
        // E.g. earlier stock 100, entry 20, output 5, loss 1 gives 114, which the next line of the
        // same registration starts from.
        l.saldo = saldo + l.entrada - l.perda - l.saida;
        saldo = l.saldo;
    }
}

void removeForaDoPeriodo(QVector<Linha> &linhas, const Criterios &criterios)
{
    // Both ends are included; this runs after calculaSaldos, so removed lines still count in the
    // kept balances.
    linhas.removeIf([&](const Linha &l) { return l.data < criterios.inicio || l.data > criterios.fim; });
}

QVector<Linha> calcula(Database &db, const Criterios &criterios, const std::function<void(int)> &passo,
                       const std::function<void(int, int)> &progresso)
{
    // passo gets 1 before reading, 2 before folding and 3 before the balances; progresso gets the
    // folded movement count and the total during step 2.
    if (passo)
        passo(1);
    const QVector<Movimento> lidos = movimentos(db, criterios);
    if (passo)
        passo(2);
    const int total = int(lidos.size());
    QVector<Linha> linhas = dobra(lidos, [&](int linha) {
        if (progresso)
            progresso(linha, total);
    });
    if (passo)
        passo(3);
    // The starting stock is taken before the same counting month that movimentos read from.
    calculaSaldos(linhas, saldosAnteriores(db, ledger::monthIndex(inicioContagem(criterios.inicio))));
    removeForaDoPeriodo(linhas, criterios);
    return linhas;
}

// ---- Printing ------------------------------------------------------------------------------------

QString textoLocalData(const QString &cidade, const QDate &data)
{
    // The month name comes from the fixed list, month 1 at index 0; an invalid date's month 0
    // gives an empty name through value().
    const QString texto = PrimeiraMaiuscula(cidade + QStringLiteral(", ") + data.toString(QStringLiteral("dd"))
                                            + QStringLiteral(" de ") + NomesMeses.value(data.month() - 1)
                                            + QStringLiteral(" de ") + QString::number(data.year()));
    // Each whole word "De" in the result is turned back to lower case.
    static const QRegularExpression de(QStringLiteral("\\bDe\\b"));
    return QString(texto).replace(de, QStringLiteral("de"));
}

QString abreviaPessoa(const QString &pessoa)
{
    // Each group's words are replaced in table order, case-insensitively and anywhere in the text,
    // not only as whole words. Longer forms come first: if "Distrib" ran before "Distribuidora",
    // that word would become "Dist.uidora"; the same holds for "Laboratórios" and "Produtos".
    static const struct
    {
        QStringList de;
        QString para;
    } Trocas[] = {
        {{QStringLiteral("Farmacêutica"), QStringLiteral("Farmaceutica"), QStringLiteral("Farmaceuticos"),
          QStringLiteral("Farmacêuticos")},
         QStringLiteral("Farm.")},
        {{QStringLiteral("Drogaria")}, QStringLiteral("Drog.")},
        {{QStringLiteral("Comercial")}, QStringLiteral("Com.")},
        {{QStringLiteral("Medicamentos")}, QStringLiteral("Med.")},
        {{QStringLiteral("Distribuidora"), QStringLiteral("Distrib."), QStringLiteral("Distrib")},
         QStringLiteral("Dist.")},
        {{QStringLiteral("Prefeitura")}, QStringLiteral("Pref.")},
        {{QStringLiteral("Municipal")}, QStringLiteral("Mun.")},
        {{QStringLiteral("Industria"), QStringLiteral("Indústria")}, QStringLiteral("Ind.")},
        {{QStringLiteral("Laboratórios"), QStringLiteral("Laboratorios"), QStringLiteral("Laboratório"),
          QStringLiteral("Laboratorio")},
         QStringLiteral("Lab.")},
        {{QStringLiteral("Produtos"), QStringLiteral("Produto")}, QStringLiteral("Prod.")},
    };
    QString r = PrimeiraMaiuscula(pessoa);
    for (const auto &t : Trocas)
        for (const QString &de : t.de)
            r.replace(de, t.para, Qt::CaseInsensitive);
    return r;
}

QString linhaMs(const QString &numMs, const QString &medicamento)
{
    QString m = medicamento;
    // Only the exact "(Ms " + number + ")" is removed, e.g. "Xarope (Ms 123)" with 123 gives
    // "MS:123 Xarope " with its trailing space.
    m.remove(QStringLiteral("(Ms ") + numMs + QStringLiteral(")"));
    return QStringLiteral("MS:") + numMs + QStringLiteral(" ") + m;
}

QString textoFolhas(int folhas)
{
    // Padded to four digits with the sign kept before the zeros: 7 gives "0007", -7 gives "-0007".
    return folhas < 0 ? QStringLiteral("-") + QString::number(-folhas).rightJustified(4, u'0')
                      : QString::number(folhas).rightJustified(4, u'0');
}

QString textoPaginas(int paginas) { return QString::number(paginas) + QStringLiteral(" páginas"); }

QString enderecoTermo(const QString &endereco, const QString &numero)
{
    // The number follows a comma only when given; otherwise the address stands alone.
    return numero.isEmpty() ? endereco : endereco + QStringLiteral(", ") + numero;
}

void carrega(TabelaMemoria &tabela, const QVector<Linha> &linhas)
{
    // Values must follow the order of Campos; rows are appended to whatever the table already
    // holds.
    tabela.defineCampos(Campos);
    for (const Linha &l : linhas)
        tabela.adiciona({l.chave, l.numMs, l.data, l.medicamento, l.pessoa, l.entrada, l.saida, l.perda, l.saldo});
}

namespace {

Banda rodapeLivro()
{
    // Its "Pág:" text is replaced while printing by antesItem with the page and the total.
    Banda rodape;
    rodape.nome = QStringLiteral("bndRodape");
    rodape.tipo = Banda::Tipo::RodapePagina;
    rodape.altura = 16;
    rodape.itens.push_back(rotulo(QStringLiteral("qrlPagina"), QStringLiteral("Pág:"), 0, 2, LarguraLinha, 11,
                                  false, Alinhamento::Centro));
    return rodape;
}

void paginaDoLivro(Relatorio &r)
{
    // All bands are cleared, so each build starts from an empty report, portrait with 10-pixel
    // margins.
    r.bandas.clear();
    r.paisagem = false;
    r.margemEsquerda = r.margemDireita = r.margemSuperior = r.margemInferior = 10;
}

} // namespace

void montaTermo(Relatorio &r, const QString &titulo)
{
    paginaDoLivro(r);
    // Only the opening title gives qrAbertura; any other title names the closing report.
    r.nome = titulo == TituloAbertura ? QStringLiteral("qrAbertura") : QStringLiteral("qrEncerramento");
    Banda termo;
    termo.nome = QStringLiteral("bndTermo");
    termo.tipo = Banda::Tipo::Titulo;
    termo.altura = AlturaTermo;
    adicionaTermo(termo, titulo);
    // A single title band holds the whole term, followed by the shared footer.
    r.adiciona(termo);
    r.adiciona(rodapeLivro());
}

void monta(Relatorio &r)
{
    paginaDoLivro(r);
    Banda grupo;
    grupo.nome = QStringLiteral("bndGrupo");
    // A new group, on a new page, starts at each registration, and its header is printed again
    // when the group runs on; the continuation label starts hidden and antesBanda switches it.
    grupo.tipo = Banda::Tipo::CabecalhoGrupo;
    grupo.chaveGrupo = QStringLiteral("num_ms");
    grupo.altura = 50;
    grupo.novaPagina = true;
    grupo.reimprimir = true;
    Item continuacao = rotulo(QStringLiteral("qrlContinuacao"), TextoContinuacao, 0, 0, 120, 8);
    continuacao.visivel = false;
    grupo.itens.push_back(continuacao);
    grupo.itens.push_back(rotulo(QStringLiteral("qrlFolhaLivro"), TituloFolha, 0, 6, LarguraLinha, 16, true,
                                 Alinhamento::Centro));
    Item ms = rotulo(QStringLiteral("qrdMs"), QString(), 0, 30, LarguraLinha, 13, true);
    ms.tipo = Item::Tipo::Campo;
    ms.campo = QStringLiteral("num_ms");
    grupo.itens.push_back(ms);
    r.adiciona(grupo);

    Banda titulos;
    titulos.nome = QStringLiteral("bndTitulos");
    // A child of the group band, so the column headings print under each group header.
    titulos.tipo = Banda::Tipo::Filha;
    titulos.pai = grupo.nome;
    titulos.altura = 30;
    titulos.itens.push_back(linhaHorizontal(0));
    // "Data" and "Movimento" stand over their columns.
    for (const auto &[x, largura] : {std::pair{0.0, 96.0}, std::pair{296.0, 150.0}}) {
        Item meio = linhaHorizontal(15);
        meio.geometria = QRectF(x, 15, largura, 0);
        titulos.itens.push_back(meio);
    }
    // Headings are centred, bold, 10 pixels, one pixel below y; single-row headings use y 8 to sit
    // mid-band.
    const auto titulo = [&](const QString &texto, double x, double largura, double y) {
        titulos.itens.push_back(rotulo(QString(), texto, x, y + 1, largura, 10, true, Alinhamento::Centro));
    };
    titulo(QStringLiteral("Data"), 0, 96, 0);
    titulo(QStringLiteral("Dia"), 0, 28, 15);
    titulo(QStringLiteral("Mês"), 28, 28, 15);
    titulo(QStringLiteral("Ano"), 56, 40, 15);
    titulo(QStringLiteral("Histórico"), 96, 200, 8);
    titulo(QStringLiteral("Movimento"), 296, 150, 0);
    titulo(QStringLiteral("Entrada"), 296, 50, 15);
    titulo(QStringLiteral("Saída"), 346, 50, 15);
    titulo(QStringLiteral("Perda"), 396, 50, 15);
    titulo(QStringLiteral("Estoque"), 446, 56, 8);
    titulos.itens.push_back(rotulo(QString(), QStringLiteral("Assinatura do Responsável Técnico"), 502, 2, 130, 10,
                                   true, Alinhamento::Centro));
    // The signature heading wraps over two rows, so its height grows to 26.
    titulos.itens.back().quebraLinha = true;
    titulos.itens.back().geometria.setHeight(26);
    titulo(QStringLiteral("Observações"), 632, 86, 8);
    // Full-height rules at the edges of headings that span both rows.
    for (double x : {0.0, 96.0, 296.0, 446.0, 502.0, 632.0, LarguraLinha})
        titulos.itens.push_back(regua(x, 30));
    // Half-height rules, from 15 to 30, between the sub-columns.
    for (double x : {28.0, 56.0, 346.0, 396.0}) {
        Item curta;
        curta.tipo = Item::Tipo::Linha;
        curta.geometria = QRectF(x, 15, 0, 15);
        titulos.itens.push_back(curta);
    }
    r.adiciona(titulos);

    Banda detalhe;
    detalhe.nome = QStringLiteral("bndDetalhe");
    detalhe.tipo = Banda::Tipo::Detalhe;
    detalhe.altura = 15;
    for (const Coluna &c : Colunas) {
        // Each detail item sits 2 pixels inside its column and is 13 high.
        Item i = rotulo(QLatin1String(c.nome), QString(), c.x + 2, 1, c.largura - 4, 11, false, Alinhamento::Centro);
        i.tipo = Item::Tipo::Campo;
        i.geometria.setHeight(13);
        detalhe.itens.push_back(i);
    }
    // Items are found by name in the detail band; all three date items read dat_operacao, and
    // antesItem keeps the day, month or year part.
    const auto campo = [&](const char *nome, const QString &fonte) { detalhe.item(QLatin1String(nome))->campo = fonte; };
    campo("qrdDia", QStringLiteral("dat_operacao"));
    campo("qrdMes", QStringLiteral("dat_operacao"));
    campo("qrdAno", QStringLiteral("dat_operacao"));
    campo("qrdPessoa", QStringLiteral("nom_pessoa"));
    campo("qrdEntrada", QStringLiteral("qtd_entrada"));
    campo("qrdSaida", QStringLiteral("qtd_saida"));
    campo("qrdPerda", QStringLiteral("qtd_perda"));
    campo("qrdSaldo", QStringLiteral("qtd_saldo"));
    Item *pessoa = detalhe.item(QStringLiteral("qrdPessoa"));
    pessoa->fonte.pixels = 8;
    pessoa->alinhamento = Alinhamento::Esquerda;
    // An image item, hidden until defineAssinatura gets a non-null image.
    Item *assinatura = detalhe.item(QStringLiteral("imgAssinatura"));
    assinatura->tipo = Item::Tipo::Imagem;
    assinatura->visivel = false;
    // Observations print as an empty label with no field.
    detalhe.item(QStringLiteral("qrdObservacoes"))->tipo = Item::Tipo::Rotulo;
    // Rules at every column edge, sub-columns included, and a bottom rule close each detail row.
    for (double x : {0.0, 28.0, 56.0, 96.0, 296.0, 346.0, 396.0, 446.0, 502.0, 632.0, LarguraLinha})
        detalhe.itens.push_back(regua(x, 15));
    detalhe.itens.push_back(linhaHorizontal(15));
    r.adiciona(detalhe);

    r.adiciona(rodapeLivro());
}

void preencheTermo(Relatorio &r, const Termo &termo)
{
    // Each label in bndTermo takes the Termo text of the same entry; the band must exist, as
    // montaTermo builds it.
    const std::pair<const char *, const QString *> valores[] = {
        {"qrlTitulo", &termo.titulo},       {"qrlFirma", &termo.firma},         {"qrlFarmacia", &termo.farmacia},
        {"qrlFarmaceutico", &termo.farmaceutico}, {"qrlEndereco", &termo.endereco}, {"qrlCidade", &termo.cidade},
        {"qrlEstado", &termo.estado},       {"qrlInscricao", &termo.inscricao}, {"qrlCnpj2", &termo.cnpj},
        {"qrlLocalData", &termo.localData}, {"qrlFolhas", &termo.folhas},
    };
    Banda *b = r.banda(QStringLiteral("bndTermo"));
    for (const auto &[nome, valor] : valores)
        b->item(QLatin1String(nome))->texto = *valor;
}

int contaFolhas(Documento &documento, Termo termo, const std::function<void(int, int)> &progresso)
{
    // A separate Documento holds the same reports, so paginating it counts every page of the book,
    // terms included.
    Documento contagem;
    for (Relatorio *r : documento.relatorios())
        contagem.adiciona(r);
    // The terms are reports of this document, so its pages are every sheet of the book.
    contagem.pagina([&](int percentual) {
        // progresso gets the percentage and the page count so far; the callback returns true each
        // time.
        if (progresso)
            progresso(percentual, contagem.contagem());
        return true;
    });
    const int total = contagem.contagem();
    // termo is a copy, so the caller's Termo keeps its own folhas; only reports with a bndTermo
    // band are refilled.
    termo.folhas = textoFolhas(total);
    for (Relatorio *r : documento.relatorios())
        if (r->banda(QStringLiteral("bndTermo")))
            preencheTermo(*r, termo);
    return total;
}

void defineAssinatura(Relatorio &r, const QImage &assinatura)
{
    Item *i = r.banda(QStringLiteral("bndDetalhe"))->item(QStringLiteral("imgAssinatura"));
    i->imagem = assinatura;
    i->visivel = !assinatura.isNull();
}

bool antesBanda(Banda &banda, const Contexto &ctx)
{
    // The continuation label shows only when the context says the group runs on; the result is
    // always true.
    if (banda.nome == QLatin1String("bndGrupo"))
        banda.item(QStringLiteral("qrlContinuacao"))->visivel = ctx.continuacao;
    return true;
}

void antesItem(Item &item, QString &texto, const Contexto &ctx, int totalFolhas)
{
    // Date items format dat_operacao as "dd", "MM" or "yyyy"; the page total comes from the
    // caller, e.g. page 3 of 120 gives "Pág:3 de 120"; other items keep their text.
    if (item.nome == QLatin1String("qrdDia"))
        texto = ctx.valor(QStringLiteral("dat_operacao")).toDate().toString(QStringLiteral("dd"));
    else if (item.nome == QLatin1String("qrdMes"))
        texto = ctx.valor(QStringLiteral("dat_operacao")).toDate().toString(QStringLiteral("MM"));
    else if (item.nome == QLatin1String("qrdAno"))
        texto = ctx.valor(QStringLiteral("dat_operacao")).toDate().toString(QStringLiteral("yyyy"));
    else if (item.nome == QLatin1String("qrdPessoa"))
        texto = abreviaPessoa(texto);
    else if (item.nome == QLatin1String("qrdMs"))
        texto = linhaMs(ctx.valor(QStringLiteral("num_ms")).toString(),
                        ctx.valor(QStringLiteral("des_medicamento")).toString());
    else if (item.nome == QLatin1String("qrlPagina"))
        texto = QStringLiteral("Pág:") + QString::number(ctx.pagina) + QStringLiteral(" de ")
                + QString::number(totalFolhas);
}

} // namespace livro
