/*
 * Lists the inventory view, optionally for one therapeutic class, and loads it into an in-memory
 * table. `situacao` formats the closing state. `Colunas` drives both the table's fields and the
 * portrait layout, so header titles and detail fields share each column's x and width. Callers run
 * `consulta`, then `carrega`, whose values must follow `Colunas`' order.
 */
#include "reports/Rel_003.h"

#include "platform/db/Database.h"
#include "platform/report/Relatorio.h"
#include "reports/ItensRelatorio.h"

#include <QSqlQuery>

using namespace report;
using relatorios::rotulo;

namespace relInventario {

namespace {

// Columns of the portrait page: title, field, x, width, alignment.
struct Coluna
{
    const char *titulo;
    const char *campo;
    double x, largura;
    Alinhamento alinhamento;
};
// Each column starts two pixels after the previous one ends; 0 + 220 leaves the next at 222.
const Coluna Colunas[] = {
    {"MEDICAMENTO", "DES_PRODUTO", 0, 220, Alinhamento::Esquerda},
    {"APRESENTAÇÃO", "DES_APRESENTACAO", 222, 200, Alinhamento::Esquerda},
    {"Nº do Registro", "NUM_REG_MIN_SAUDE", 424, 110, Alinhamento::Centro},
    {"Nº LOTE", "NUM_LOTE", 536, 90, Alinhamento::Centro},
    {"QUANTIDADE", "QTD_PRODUTO", 628, 86, Alinhamento::Direita},
};

} // namespace

QString situacao(const QDateTime &datInventario)
{
    // An invalid date, or one not after the threshold day, counts as not closed.
    if (datInventario.isValid() && datInventario.date() > QDate(1899, 12, 30))
        return QStringLiteral("ENCERRADO EM ") + datInventario.date().toString(QStringLiteral("dd/MM/yyyy"));
    return QStringLiteral("NÃO ENCERRADO");
}

std::vector<Linha> consulta(Database &db, int classe)
{
    // The class as the column stores it ('1', '2'); 0 lets every class through.
    QSqlQuery q =
        db.exec(QStringLiteral("SELECT DES_PRODUTO, DES_APRESENTACAO, NUM_REG_MIN_SAUDE, NUM_LOTE, QTD_PRODUTO "
                               "FROM VW_INVENTARIO "
                               "WHERE (TIP_CLASSE_TERAPEUTICA = ? OR ? = 0) "
                               "ORDER BY DES_PRODUTO, DES_APRESENTACAO, NUM_LOTE"),
                {QString::number(classe), classe});
    std::vector<Linha> linhas;
    while (q.next())
        linhas.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                          q.value(4).toLongLong()});
    return linhas;
}

void carrega(TabelaMemoria &tabela, const std::vector<Linha> &linhas)
{
    QStringList campos;
    for (const Coluna &c : Colunas)
        campos << QLatin1String(c.campo);
    // Fields are defined before clearing, and each added row lists its values in `Colunas` order.
    tabela.defineCampos(campos);
    tabela.limpa();
    for (const Linha &l : linhas)
        tabela.adiciona({l.des_produto, l.des_apresentacao, l.num_reg_min_saude, l.num_lote, l.qtd_produto});
}

void monta(Relatorio &r)
{
    r.paisagem = false;
    Banda *cab = r.banda(QStringLiteral("bndCabecalho"));
    // Right-aligned, so the situation text ends at x 718, the page's right edge used by the
    // columns.
    cab->itens.push_back(
        rotulo(QStringLiteral("qrlSituacao"), QString(), 418, 71, 300, 13, true, Alinhamento::Direita));

    Banda *info = r.banda(QStringLiteral("bndInfo"));
    info->altura = 20;
    Banda *detalhe = r.banda(QStringLiteral("bndDetalhe"));
    detalhe->altura = 16;
    for (const Coluna &c : Colunas) {
        info->itens.push_back(
            rotulo(QString(), QString::fromUtf8(c.titulo), c.x, 2, c.largura, 12, true, c.alinhamento));
        Item campo = relatorios::campoDetalhe(QLatin1String(c.campo), c.x, c.largura, 12, c.alinhamento);
        // Wrapping and growing let long names enlarge the detail row beyond its 16 pixels instead
        // of being cut.
        campo.quebraLinha = true;
        campo.cresce = true;
        detalhe->itens.push_back(campo);
    }
}

} // namespace relInventario
