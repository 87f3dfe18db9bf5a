#include "stock/ImportacaoNfe.h"

#include "frame/Funcoes.h"
#include "frame/global.h"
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
    return QStringLiteral("Cnpj ") + documento + QStringLiteral(" não cadastrado. Clique no botão (+) para adicioná-lo");
}

QString MsgCodigosNaoCadastrados(int quantidade)
{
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
    const QString own = normalizeCpfCnpj(proprio);
    const QString emi = nota.emitente.documento;
    const QString dest = nota.destinatario.documento;
    for (const Parte *p : {&nota.emitente, &nota.destinatario})
        if (p->documento.isEmpty()) {
            c.erro = (p == &nota.emitente ? QStringLiteral("O emitente") : QStringLiteral("O destinatário"))
                     + MsgSemDocumento;
            return c;
        }
    const auto raiz = [](const QString &d) { return d.left(8); };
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
    if (emi == dest) {
        c = {};
        c.erro = MsgMesmoCnpj;
    }
    return c;
}

const Parte &outraParte(const Nota &nota, const Classificacao &c)
{
    return c.outroEmitente ? nota.emitente : nota.destinatario;
}

QString tipoMovimento(const QString &codigo)
{
    const movement::Kind *k = movement::kindOf(codigo);
    if (!k || QString::fromLatin1(k->table) != QLatin1String(movement::kNoteTable))
        return {};
    return k->direction == movement::Direction::In ? QStringLiteral("E") : QStringLiteral("S");
}

// ---- Screen rows -------------------------------------------------------------------------------------

int Linha::quantidade() const
{
    return int(std::llround(qBound(-1e9, quantidadeLida, 1e9)));
}

QString situacaoTexto(const Linha &l)
{
    if (l.situacao == SitNao)
        return QStringLiteral("s/ cadastro");
    if (l.situacao == SitMig)
        return QStringLiteral("Importado");
    if (l.quantidade() <= 0)
        return MsgLoteSemQuantidade;
    return QStringLiteral("Não Importado");
}

Leitura montaLinhas(const Nota &nota, const std::function<Medicamento(const QString &)> &medicamento,
                    const std::function<bool(const Linha &)> &importado, bool distribuidor)
{
    Leitura r;
    for (const Item &it : nota.itens) {
        QString digitos;
        for (const QChar ch : it.codigo)
            if (ch.isDigit())
                digitos += ch;
        bool ok = false;
        const qlonglong cod = digitos.toLongLong(&ok);
        const QString codProduto = ok ? QString::number(cod) : QString();
        for (const Lote &lote : it.lotes) {
            const double qtd = lote.quantidade.toDouble();
            auto igual = [&](const Linha &l) {
                return l.numLote == lote.numero && l.numFatura == nota.numero && l.codProduto == codProduto
                       && l.codBarra == it.codBarra && l.validadeTexto == lote.validade
                       && l.desProduto == it.descricao;
            };
            auto achada = std::find_if(r.linhas.begin(), r.linhas.end(), igual);
            if (achada != r.linhas.end()) {
                achada->quantidadeLida += std::isfinite(qtd) ? qtd : 0;
                continue;
            }
            Linha l;
            l.codProduto = codProduto;
            l.numLote = lote.numero;
            l.loteNfe = lote.numero;
            l.codBarra = it.codBarra;
            l.numFatura = nota.numero;
            l.desProduto = it.descricao;
            l.unidade = it.unidade;
            l.quantidadeLida = std::isfinite(qtd) ? qtd : 0;
            l.validadeTexto = lote.validade;
            l.validade = dataNfe(lote.validade);
            l.registroMs = it.registroMs;
            const Medicamento m = it.codBarra.isEmpty() ? Medicamento{} : medicamento(it.codBarra);
            if (m.seq <= 0) {
                l.situacao = SitNao;
                ++r.naoCadastrados;
            } else {
                if (distribuidor && m.classe == QLatin1String("1"))
                    continue;
                l.situacao = SitSim;
                l.seqProduto = m.seq;
                if (importado && importado(l)) {
                    l.situacao = SitMig;
                    ++r.jaImportados;
                }
            }
            r.linhas.append(l);
        }
    }
    return r;
}

// ---- Database --------------------------------------------------------------------------------------

namespace {
QVariant dataOuNulo(const QDate &d)
{
    return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate));
}

// The item of note `seq` with the writer's key: the invoice's product code, batch and expiry. The
// writer keeps the batch and expiry as the invoice gave them beside the booked ones, which the user
// may have corrected; an item without them (written before, or by another window) is compared by the
// booked ones. 0 when none.
qint64 itemExistente(Database &db, qint64 seq, const Linha &l)
{
    const QVariant validade = dataOuNulo(dataNfe(l.validadeTexto));
    return db.scalar(QStringLiteral("SELECT SEQ_NOTA_FISCAL_ITEM FROM NOTA_FISCAL_ITEM WHERE SEQ_NOTA_FISCAL = ? "
                                    "AND COALESCE(COD_PRODUTO_NFE, '') = COALESCE(?, '') "
                                    "AND (NUM_LOTE_NFE IS NULL AND NUM_LOTE_PRODUTO = ? "
                                    "     AND COALESCE(DAT_VALIDADE, '') = COALESCE(?, '') "
                                    "  OR NUM_LOTE_NFE = ? AND COALESCE(DAT_VALIDADE_NFE, '') = COALESCE(?, ''))"),
                     {seq, l.codProduto, l.loteNfe, validade, l.loteNfe, validade})
        .toLongLong();
}
} // namespace

Medicamento medicamentoPorCodigo(Database &db, const QString &codBarra)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT SEQ_PRODUTO, TIP_CLASSE_TERAPEUTICA FROM PRODUTO WHERE COD_BARRA = ? "
                                         "AND COALESCE(SIT_CANCELADO, 'N') IN ('', 'N') ORDER BY SEQ_PRODUTO"),
                          {codBarra});
    if (!q.next())
        return {};
    return {q.value(0).toInt(), q.value(1).toString()};
}

int pessoaExistente(Database &db, const QString &categoria, const QString &documento)
{
    return db.scalar(QStringLiteral("SELECT NUM_PESSOA FROM PESSOA WHERE COD_CATEGORIA_PESSOA = ? AND "
                                    "NUM_CPF_CNPJ = ? ORDER BY NUM_PESSOA"),
                     {categoria, documento})
        .toInt();
}

NotaExistente notaExistente(Database &db, const QString &chave)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT SEQ_NOTA_FISCAL, COD_TIPO_OPERACAO_NF, DAT_OPERACAO, DAT_NF "
                                         "FROM NOTA_FISCAL WHERE ID_NFE = ? ORDER BY SEQ_NOTA_FISCAL"),
                          {chave});
    if (!q.next())
        return {};
    return {q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toDate(), q.value(3).toDate()};
}

bool podeCadastrarParte(const Parte &p)
{
    bool ok = true;
    if (!p.endereco.municipio.isEmpty())
        p.endereco.municipio.toInt(&ok);
    return ok && !p.nome.isEmpty();
}

Leitura leLinhas(Database &db, const Nota &nota, qint64 notaAnterior, bool distribuidor)
{
    std::function<bool(const Linha &)> importado;
    if (notaAnterior > 0)
        importado = [&](const Linha &l) { return itemExistente(db, notaAnterior, l) > 0; };
    return montaLinhas(
        nota, [&](const QString &cod) { return medicamentoPorCodigo(db, cod); }, importado, distribuidor);
}

QString verificaData(const QDate &dataMovimentacao, const QDate &dataLivro, const CadastroModelo::DatasReferencia &datas,
                     const QDate &hoje, const QString &codigo)
{
    if (!dataMovimentacao.isValid())
        return MsgDataTransacaoInvalida;
    for (const QDate &d : {dataMovimentacao, dataLivro}) {
        if (!d.isValid())
            continue;
        if (datas.ultimaTransmissaoAceita.isValid() && d <= datas.ultimaTransmissaoAceita)
            return MsgDataAposTransmissao + datas.ultimaTransmissaoAceita.toString(QStringLiteral("dd/MM/yyyy"));
        if (d > hoje)
            return MsgDataFutura;
        // The ledger holds no month before the inventory's: such a note would be saved unbooked.
        if (datas.inventario.isValid() && ledger::monthIndex(d) < ledger::monthIndex(datas.inventario)) {
            const MovementWindowKind *k = movementWindowKind(codigo);
            return QString::fromUtf8(k ? k->dateSubject : "A data")
                   + QStringLiteral(" deve ser maior que a data de fechamento do inventário :")
                   + datas.inventario.toString(QStringLiteral("dd/MM/yyyy"));
        }
    }
    return {};
}

QDate dataDoLivro(const Importacao &imp, const NotaExistente &anterior)
{
    const movement::Kind *k = movement::kindOfNote(imp.codigo, imp.classificacao.categoria);
    const bool pelaNota = k && QLatin1String(k->ledgerDate) == QLatin1String("DAT_NF");
    if (anterior.seq > 0)
        return pelaNota ? anterior.datNf : anterior.datOperacao;
    return pelaNota ? imp.nota.emissao : imp.dataMovimentacao;
}

ResultadoImportacao importa(Database &db, const Importacao &imp)
{
    if (tipoMovimento(imp.codigo).isEmpty())
        throw Error(MsgNfeInvalida);
    const Parte &parte = outraParte(imp.nota, imp.classificacao);
    const QDateTime agora = QDateTime::currentDateTime();
    ResultadoImportacao r;

    StockUnitOfWork unit(db);
    int pessoa = pessoaExistente(db, imp.classificacao.categoria, parte.documento);
    if (pessoa <= 0) {
        bool ok = false;
        const int municipio = parte.endereco.municipio.toInt(&ok);
        QSqlQuery q = db.exec(
            QStringLiteral("INSERT INTO PESSOA (NUM_CPF_CNPJ, COD_CATEGORIA_PESSOA, NOM_PESSOA, DES_LOGRADOURO, "
                           "DES_NUMERO, DES_BAIRRO, COD_MUNICIPIO, NUM_FONE, DAT_INCLUSAO, SIT_CANCELADO) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'N')"),
            {parte.documento, imp.classificacao.categoria, parte.nome, parte.endereco.logradouro,
             parte.endereco.numero, parte.endereco.bairro, ok ? QVariant(municipio) : QVariant(),
             FormataTelefone(parte.endereco.fone), agora});
        pessoa = q.lastInsertId().toInt();
    }

    r.seqNota = db.scalar(QStringLiteral("SELECT SEQ_NOTA_FISCAL FROM NOTA_FISCAL WHERE NUM_PESSOA = ? AND "
                                         "NUM_NF = ? AND ID_NFE = ? ORDER BY SEQ_NOTA_FISCAL"),
                          {pessoa, imp.nota.numero, imp.nota.chave})
                    .toLongLong();
    if (r.seqNota > 0) {
        unit.track(StockUnitOfWork::Document::Note, r.seqNota);
        db.exec(QStringLiteral("UPDATE NOTA_FISCAL SET COD_TIPO_OPERACAO_NF = ? WHERE SEQ_NOTA_FISCAL = ?"),
                {imp.codigo, r.seqNota});
    } else {
        QSqlQuery q = db.exec(
            QStringLiteral("INSERT INTO NOTA_FISCAL (COD_TIPO_OPERACAO_NF, ID_NFE, NUM_PESSOA, NUM_NF, DAT_NF, "
                           "DAT_OPERACAO, DAT_INCLUSAO) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {imp.codigo, imp.nota.chave, pessoa, imp.nota.numero, dataOuNulo(imp.nota.emissao),
             dataOuNulo(imp.dataMovimentacao), agora});
        r.seqNota = q.lastInsertId().toLongLong();
        unit.trackNew(StockUnitOfWork::Document::Note, r.seqNota);
    }

    for (const Linha &l : imp.linhas) {
        if (!l.importavel() || itemExistente(db, r.seqNota, l) > 0)
            continue;
        db.exec(QStringLiteral("INSERT INTO NOTA_FISCAL_ITEM (SEQ_NOTA_FISCAL, COD_PRODUTO_NFE, SEQ_PRODUTO, "
                               "NUM_LOTE_PRODUTO, QTD_PRODUTO, DAT_VALIDADE, NUM_LOTE_NFE, DAT_VALIDADE_NFE, "
                               "DAT_INCLUSAO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {r.seqNota, l.codProduto, l.seqProduto, l.numLote, l.quantidade(), dataOuNulo(l.validade),
                 l.loteNfe, dataOuNulo(dataNfe(l.validadeTexto)), agora});
        ++r.itensGravados;
        // A box fills the unit of a medicine that has none, as the movement windows do.
        if (l.unidade.toUpper() == QLatin1String("CX"))
            db.exec(QStringLiteral("UPDATE PRODUTO SET COD_UNIDADE_MEDIDA = 1 WHERE SEQ_PRODUTO = ? AND "
                                   "COD_UNIDADE_MEDIDA IS NULL"),
                    {l.seqProduto});
    }
    unit.commit();
    Sistema.DadosAlterados = true;
    return r;
}

QString MsgEstoqueNfe(const InsufficientStock &e, const QVector<Linha> &linhas)
{
    QString texto = e.message();
    for (const InsufficientStock::Shortfall &f : e.shortfalls()) {
        QString nome;
        for (const Linha &l : linhas)
            if (l.seqProduto == f.product && l.numLote.toUpper() == f.batch.toUpper()) {
                nome = l.desProduto;
                break;
            }
        texto += QStringLiteral("\n\rMedicamento: ") + nome + QStringLiteral(" - Lote: ") + f.batch;
    }
    return texto;
}

QString moveParaProcessadas(const QString &arquivo, const QString &pastaNfe)
{
    const QString pasta = QDir(pastaNfe).filePath(QStringLiteral("processadas"));
    const QFileInfo origem(arquivo);
    if (QDir(origem.absolutePath()) == QDir(pasta))
        return MsgSucesso;
    QDir().mkpath(pasta);
    const QString destino = QDir(pasta).filePath(origem.fileName());
    if (QFile::exists(destino))
        QFile::remove(destino);
    return QFile::rename(arquivo, destino) ? MsgSucessoMovido : MsgSucesso;
}

} // namespace nfe
