/*
 * Judges a sale on prescription before it is saved, with no window involved. LeFatos first reads
 * what the header rules need from the database: whether the CID exists and which product classes
 * the note's items have. RegrasCabecalho then runs the numbered header rules over a copy of the
 * header and returns the failures in order, the cleaned header, and flags to stop or to ask. The
 * item save is split into RegrasItemAntes99, the >99 question and RegrasItemDepois99, and
 * OutraQuantidadeReceita adds a database check. The search functions fill the prescriber and buyer
 * drop lists, and PacienteDoComprador turns a chosen buyer into patient fields.
 */
#include "stock/RegrasVenda.h"

#include "frame/Funcoes.h"
#include "platform/db/Database.h"

#include <QSqlQuery>

namespace venda {

namespace {
// Any character QChar counts as a digit will do; this feeds the letters-only question at the end
// of the header rules.
bool temDigito(const QString &s)
{
    for (const QChar c : s)
        if (c.isDigit())
            return true;
    return false;
}
// Either angle bracket counts; rules 1 and 2 refuse such a name or CID.
bool contemMarcacao(const QString &s)
{
    return s.contains(u'>') || s.contains(u'<');
}
// Matched anywhere in the council text, in any letter case, so "crmv-sp" counts.
bool contemCrmv(const QString &conselho)
{
    return conselho.contains(QLatin1String("CRMV"), Qt::CaseInsensitive);
}
} // namespace

// The CID is trimmed before the look-up. An empty CID leaves cidExiste true, and a note key of 0
// or less, such as an unsaved note, leaves every item fact false.
Fatos LeFatos(Database &db, qint64 seqNota, const QString &cid)
{
    Fatos f;
    const QString codigo = cid.trimmed();
    // The CID counts as existing when the look-up returns a valid value.
    if (!codigo.isEmpty())
        f.cidExiste = db.scalar(QStringLiteral("SELECT 1 FROM CID10 WHERE COD_CID = ?"), {codigo}).isValid();
    if (seqNota > 0) {
        // A single statement answers the three questions for the note with three EXISTS
        // subqueries, so the note key is bound three times.
        QSqlQuery q = db.exec(
            QStringLiteral("SELECT EXISTS (SELECT 1 FROM NOTA_FISCAL_ITEM WHERE SEQ_NOTA_FISCAL = ?), "
                           "EXISTS (SELECT 1 FROM NOTA_FISCAL_ITEM I JOIN PRODUTO P ON P.SEQ_PRODUTO = I.SEQ_PRODUTO "
                           "WHERE I.SEQ_NOTA_FISCAL = ? AND P.TIP_CLASSE_TERAPEUTICA = '1'), "
                           "EXISTS (SELECT 1 FROM NOTA_FISCAL_ITEM I JOIN PRODUTO P ON P.SEQ_PRODUTO = I.SEQ_PRODUTO "
                           "WHERE I.SEQ_NOTA_FISCAL = ? AND ifnull(P.TIP_CLASSE_TERAPEUTICA, '') <> '1')"),
            {seqNota, seqNota, seqNota});
        if (q.next()) {
            f.temItens = q.value(0).toBool();
            f.itemAntimicrobiano = q.value(1).toBool();
            // Because of the ifnull, a product with a null class counts as another class, not as
            // class 1.
            f.itemOutraClasse = q.value(2).toBool();
        }
    }
    return f;
}

bool ConselhoIncompativel(int uso, const QString &conselho)
{
    // Veterinary use requires CRMV in the council, and any other use must not have it. For
    // example, "CRMV 123" with use 1 is incompatible.
    return uso == UsoVeterinario ? !contemCrmv(conselho) : contemCrmv(conselho);
}

QString MsgConselhoNaoPermitido(const QString &nome, const QString &conselho)
{
    return QStringLiteral("O conselho regional do(a) prescritor(a): \n\r\n\r") + nome + QStringLiteral(" (") + conselho
           + QStringLiteral(")") + QStringLiteral("\n\r") + QStringLiteral("\n\r")
           + QStringLiteral(" não é permitido para este Tipo de Uso.") + QStringLiteral("\n\r") + QStringLiteral("\n\r")
           + QStringLiteral("Clique OK para selecionar novamente o(a) prescritor(a)!");
}

// The rules work on r.registro, a copy of the input, so the trimming and clearing below reach the
// caller only through the result.
ResultadoCabecalho RegrasCabecalho(const Cabecalho &cabecalho, const Fatos &fatos, bool administrador)
{
    ResultadoCabecalho r;
    r.registro = cabecalho;
    Cabecalho &c = r.registro;
    c.nomePaciente = c.nomePaciente.trimmed();
    c.cidPaciente = c.cidPaciente.trimmed();
    c.numNf = c.numNf.trimmed();

    // Each rule: false when the save stops here.
    auto falha = [&](int regra, const QString &mensagem, Caixa caixa, Alvo alvo) {
        // Every failure is recorded and sets erroValidacao, but only outside administrator mode
        // does it set parar. An administrator therefore collects every failing rule and the save
        // goes on.
        r.falhas.append({regra, mensagem, caixa, alvo});
        r.erroValidacao = true;
        if (!administrador)
            r.parar = true;
        return !r.parar;
    };
    // This is the day count from datOperacao to datNf, and 0 when either date is invalid. For
    // example, 1 March to 5 April gives 35.
    const int dias = c.datOperacao.isValid() && c.datNf.isValid() ? int(c.datOperacao.daysTo(c.datNf)) : 0;
    const bool antimicrobiano = c.tipo == TipoAntimicrobiano;

    if (contemMarcacao(c.nomePaciente)
        && !falha(1, QStringLiteral("Nome do paciente possui erro de grafia"), Caixa::Erro, Alvo::NomePaciente))
        return r;
    if (contemMarcacao(c.cidPaciente)
        && !falha(2, QStringLiteral("Número do CID do paciente está inválido"), Caixa::Erro, Alvo::CidPaciente))
        return r;
    if (!c.cidPaciente.isEmpty() && !fatos.cidExiste
        && !falha(3, QStringLiteral("Número do CID inexistente!"), Caixa::Erro, Alvo::CidPaciente))
        return r;
    if (c.prescritor <= 0 && !falha(4, QStringLiteral("Informe o Prescritor"), Caixa::Erro, Alvo::PesquisaPrescritor))
        return r;
    if (!antimicrobiano && (c.comprador <= 0 || c.documentoComprador == QLatin1String("???"))
        && !falha(5, QStringLiteral("Informe o Comprador"), Caixa::Erro, Alvo::PesquisaComprador))
        return r;
    // A '<' can reach here only when rule 1 did not stop the save, which happens in administrator
    // mode. The name is then blanked, and a blanked name can still fail rule 6; a lone '>' is
    // kept.
    if (c.nomePaciente.contains(u'<'))
        c.nomePaciente.clear();
    // Clearing the age to a null QVariant also keeps rule 7 from firing for veterinary use.
    if (c.uso == UsoVeterinario) {
        c.nomePaciente.clear();
        c.idadePaciente = QVariant();
        c.sexoPaciente.clear();
        c.unidadeIdade.clear();
    } else if (antimicrobiano && c.uso == UsoHumano
               && (c.nomePaciente.isEmpty() || c.idadePaciente.toString().trimmed().isEmpty()
                   || c.sexoPaciente.trimmed().isEmpty() || c.unidadeIdade.trimmed().isEmpty())
               && !falha(6, QStringLiteral("Dados do paciente estão incompletos!"), Caixa::Erro, Alvo::NomePaciente)) {
        return r;
    }
    // toInt gives 0 for text that is not a number, so such an age passes this rule.
    if (!c.idadePaciente.isNull() && c.idadePaciente.toInt() > 120
        && !falha(7, QStringLiteral("Idade inválida. Max: 120 anos"), Caixa::Erro, Alvo::IdadePaciente))
        return r;
    if (c.datOperacao.isValid() && c.datNf.isValid() && c.datOperacao > c.datNf
        && !falha(8, QStringLiteral("A Data da Venda DEVE ser MAIOR ou IGUAL a da prescrição"), Caixa::Erro,
                  Alvo::DataVenda))
        return r;
    // With the 35 days of the example above, a type other than antimicrobial fails rule 9.
    if (!antimicrobiano && dias > 30
        && !falha(9,
                  QStringLiteral("De acordo com as regras da ANVISA, a data da prescrição de medicamentos controlados não "
                                 "pode ser superior a 30 dias."),
                  Caixa::Informacao, Alvo::DataPrescricao))
        return r;
    // Rules 10 and 11 apply only while the note has no items yet.
    if (antimicrobiano && !fatos.temItens) {
        if (dias > 90
            && !falha(10,
                      QStringLiteral("De acordo com regras da ANVISA, a data da venda de medicamentos\n\rantimicrobianos "
                                     "não pode ser maior que 90 dias."),
                      Caixa::Informacao, Alvo::AbaComprador))
            return r;
        // Rule 11 is appended directly, not through falha, so it only warns: it sets neither
        // erroValidacao nor parar. For example, 15 days gives just this warning, while 95 days
        // fails rule 10 and, for an administrator, also warns here.
        if (dias > 10)
            r.falhas.append({11,
                             QStringLiteral("ATENÇÃO:\n\rDe acordo com regras da ANVISA, a data da prescrição de "
                                            "antimicrobianos\n\rsomente pode ser maior que 10 dias, no caso de "
                                            "medicamentos que sejam de uso prolongado."),
                             Caixa::Informacao, Alvo::AbaComprador});
    }
    // Rules 12 and 13 compare the chosen type with the classes of the items already saved, as read
    // by LeFatos.
    if (!antimicrobiano && fatos.itemAntimicrobiano
        && !falha(12,
                  QStringLiteral("Campo Tipo de Receituário deve ser Receita Antimicrobiano em 2 Vias para o "
                                 "medicamento cadastrado.\n\r\n\rPara alterar o Tipo do Receituário, exclua todos os "
                                 "Itens da Receita."),
                  Caixa::Informacao, Alvo::TipoReceituario))
        return r;
    if (antimicrobiano && fatos.itemOutraClasse
        && !falha(13,
                  QStringLiteral("Campo Tipo de Receituário NÃO pode ser Receita Antimicrobiano em 2 Vias para o "
                                 "medicamento cadastrado.\n\r\n\rPara alterar o Tipo do Receituário, exclua todos os "
                                 "Itens da Receita."),
                  Caixa::Informacao, Alvo::TipoReceituario))
        return r;
    // The council check runs only when a prescriber is set and the type is not antimicrobial.
    if (!antimicrobiano && c.prescritor > 0 && ConselhoIncompativel(c.uso, c.conselhoPrescritor)
        && !falha(14,
                  QStringLiteral("O campo Tipo de Uso não está compatível com o CRM/RMS do prescritor selecionado!"),
                  Caixa::Informacao, Alvo::TipoUso))
        return r;
    // This is a question for the window, not a failure. For example, "ABC" on type 2 asks, while
    // "A1" or an empty number does not.
    r.perguntaSomenteLetras = c.tipo > 1 && !c.numNf.isEmpty() && !temDigito(c.numNf);
    return r;
}

// ---- Items --------------------------------------------------------------------------------------

std::optional<Falha> RegrasItemAntes99(const Item &item)
{
    // Null or text that is not a number converts to 0, so an empty quantity fails rule 3.
    if (item.qtdProduto.toInt() == 0)
        return Falha{3, QStringLiteral("Quantidade fornecida deve ser informada!"), Caixa::Erro, Alvo::QtdFornecida};
    return std::nullopt;
}

bool PerguntaMaisDe99(const Item &item)
{
    // For example, 100 asks the question and 99 does not.
    return item.qtdProduto.toInt() > 99;
}

std::optional<Falha> RegrasItemDepois99(const Item &item)
{
    // The unit is checked before the antimicrobial rules, so a missing unit is reported first.
    if (item.unidade.isNull() || item.unidade.toInt() == 0)
        return Falha{5, QStringLiteral("Necessário informar a unidade de medida do produto!"), Caixa::Informacao,
                     Alvo::UnidadeMedida};
    if (item.tipo == TipoAntimicrobiano) {
        // Empty and "X" mean unanswered. "N" and "Y" pass this check, but the next one accepts
        // only "S" past 10 days.
        if (item.usoProlongado.isEmpty() || item.usoProlongado == QLatin1String("X"))
            return Falha{8,
                         QStringLiteral("Necessário informar se o medicamento é ou não de uso prolongado ou não foi "
                                        "informado!"),
                         Caixa::Informacao, Alvo::UsoProlongado};
        // For example, 12 days with "N" fails, while 12 days with "S" or 10 days with "N" passes.
        if (item.datOperacao.isValid() && item.datNf.isValid() && item.datOperacao.daysTo(item.datNf) > 10
            && item.usoProlongado != QLatin1String("S"))
            return Falha{8,
                         QStringLiteral("De acordo com regras da ANVISA, a data da venda de antimicrobianos\n\rsomente "
                                        "pode ser maior que 10 dias\n\rno caso de medicamentos que sejam de uso "
                                        "prolongado.\n\rPortanto altere a data da prescrição para um período de até "
                                        "10 dias."),
                         Caixa::Informacao, Alvo::UsoProlongado};
    }
    return std::nullopt;
}

std::optional<Falha> OutraQuantidadeReceita(Database &db, qint64 seqNota, qint64 seqItem, int seqProduto,
                                            const QVariant &qtdReceita)
{
    // The query looks for another row of the same product in the same note whose prescribed
    // quantity differs. A new item with no key is bound as -1. Null quantities compare as -1 on
    // both sides, so two nulls count as equal. For example, a row with 10 and a new 20 fail,
    // naming the row with the lowest item key.
    QSqlQuery q = db.exec(QStringLiteral("SELECT PRODUTO_APRESENTACAO, QTD_RECEITA FROM vw_nota_fiscal_item "
                                         "WHERE SEQ_NOTA_FISCAL = ? AND SEQ_PRODUTO = ? AND SEQ_NOTA_FISCAL_ITEM <> ? "
                                         "AND ifnull(QTD_RECEITA, -1) <> ? ORDER BY SEQ_NOTA_FISCAL_ITEM LIMIT 1"),
                          {seqNota, seqProduto, seqItem > 0 ? seqItem : -1,
                           qtdReceita.isNull() ? -1 : qtdReceita.toInt()});
    if (!q.next())
        return std::nullopt;
    return Falha{11,
                 QStringLiteral("Atenção, o medicamento ") + q.value(0).toString()
                     + QStringLiteral(" já está cadastrado nesta receita com a quantidade ") + q.value(1).toString()
                     + QStringLiteral(", portanto não é permitido informar uma quantidade diferente para o mesmo "
                                      "medicamento na mesma receita."),
                 Caixa::Informacao, Alvo::QtdReceita};
}

// ---- Incremental searches ---------------------------------------------------------------------

QString SqlAcPrescritor()
{
    // The council parameter is a list wrapped in pipes. A row matches when its own code, wrapped
    // in pipes, occurs in the list: "|CRM|CRO|RMS|" holds "|CRO|" but not "|CRMV|".
    return QStringLiteral("SELECT NUM_PESSOA, NOM_PESSOA, NUM_DOCUMENTO FROM PESSOA "
                          "WHERE COD_CATEGORIA_PESSOA = 'MED' AND (NOM_PESSOA LIKE :NOM_PESSOA "
                          "OR NUM_DOCUMENTO LIKE :NUM_DOCUMENTO) "
                          "AND :DES_SIGLA_ORGAO_EMISSOR LIKE '%|' || DES_SIGLA_ORGAO_EMISSOR || '|%' "
                          "ORDER BY NOM_PESSOA");
}

QString SqlAcComprador()
{
    return QStringLiteral("SELECT NUM_PESSOA, NOM_PESSOA, COD_SEXO, NUM_MES_ANO_NASCIMENTO FROM PESSOA "
                          "WHERE COD_CATEGORIA_PESSOA = 'CLI' AND NOM_PESSOA LIKE :NOM_PESSOA ORDER BY NOM_PESSOA");
}

QVector<PessoaAC> BuscaAcPrescritor(Database &db, const QString &texto, int uso)
{
    QVector<PessoaAC> r;
    const QString t = texto.trimmed();
    // An empty or blank text returns no rows without running the query.
    if (t.isEmpty())
        return r;
    // The text gets a trailing % below, so both the name and the council number match as prefixes.
    const QString filtro = uso == UsoVeterinario ? QStringLiteral("CRMV") : QStringLiteral("CRM|CRO|RMS");
    QSqlQuery q = db.exec(SqlAcPrescritor(), QVariantMap{{QStringLiteral(":NOM_PESSOA"), t + u'%'},
                                                         {QStringLiteral(":NUM_DOCUMENTO"), t + u'%'},
                                                         {QStringLiteral(":DES_SIGLA_ORGAO_EMISSOR"),
                                                          u'|' + filtro + u'|'}});
    while (q.next())
        r.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), {}, {}});
    return r;
}

QVector<PessoaAC> BuscaAcComprador(Database &db, const QString &texto)
{
    QVector<PessoaAC> r;
    // A blank text becomes just "%", which lists every buyer.
    QSqlQuery q = db.exec(SqlAcComprador(), QVariantMap{{QStringLiteral(":NOM_PESSOA"), texto.trimmed() + u'%'}});
    while (q.next())
        r.append({q.value(0).toLongLong(), q.value(1).toString(), {}, q.value(2).toString().trimmed(),
                  q.value(3).toString().trimmed()});
    return r;
}

PacienteComprador PacienteDoComprador(const PessoaAC &comprador)
{
    PacienteComprador p;
    const QString sexo = comprador.codSexo.trimmed().toUpper();
    // The code is trimmed and upper-cased first, so "m" gives "1"; any other code leaves the sex
    // empty.
    p.sexo = sexo == QLatin1String("M") ? QStringLiteral("1") : sexo == QLatin1String("F") ? QStringLiteral("2") : QString();
    if (!comprador.mesAnoNascimento.isEmpty()) {
        bool ok = false;
        // When the computed age is not an integer, the age and its unit both stay null.
        const int idade = CalculaIdadeMesAno(comprador.mesAnoNascimento).toInt(&ok);
        if (ok) {
            p.idade = idade;
            // For example, an age of 0 is kept as 0 with unit "2", and 3 gives unit "1".
            p.unidade = idade <= 0 ? QStringLiteral("2") : QStringLiteral("1");
        }
    }
    return p;
}

// The code is trimmed first. "X" and any unknown code give an empty text.
QString TextoUsoProlongado(const QString &codigo)
{
    const QString c = codigo.trimmed();
    if (c == QLatin1String("S"))
        return QStringLiteral("SIM");
    if (c == QLatin1String("N"))
        return QStringLiteral("NÃO");
    if (c == QLatin1String("Y"))
        return QStringLiteral("NÃO INFORMADO");
    return {};
}

} // namespace venda
