/*
 * Builds and prints the monthly prescription-notification relation from a criteria window holding
 * year, month, licence number and responsible pharmacist. The constructor lays out the criteria,
 * loads the pharmacist list, declares the in-memory fields and reshapes the template's bands once
 * through montaRelatorio. FormShow resets month and year to today and restores the saved
 * pharmacist. actImprimirExecute validates the criteria, copies them into header items, refills
 * memDados from the merged query rows, then qrBeforePrint sets the per-run texts and picks between
 * the detail band and the empty-month band before the base class prints.
 */
#include "reports/windows/uRel_006.h"

#include "frame/Configuracao.h"
#include "frame/Funcoes.h"
#include "frame/global.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/db/Database.h"
#include "reports/Rel_006.h"
#include "reports/ItensRelatorio.h"
#include "reports/windows/JanelasRelatorio.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

using namespace report;
using relatorios::caixa;
using relatorios::campo;
using relatorios::linha;
using relatorios::regua;
using relatorios::rotulo;

namespace {

// The header's picture: a pharmacy cross.
QImage figuraCabecalho()
{
    // The canvas is 80 by 80, the same size as the geometry the imgLogo item gets in
    // montaRelatorio.
    QImage img(80, 80, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // Vertical bar, 24 wide and 64 tall. Together with the horizontal bar it is centred on both
    // axes: 28 + 24 + 28 = 80 and 8 + 64 + 8 = 80.
    p.fillRect(28, 8, 24, 64, QColor(0, 128, 64));
    p.fillRect(8, 28, 64, 24, QColor(0, 128, 64));
    return img;
}

// A caption followed by a line to fill in by hand.
void legendaComLinha(Banda &b, const QString &texto, double x, double y, double larguraTexto, double larguraLinha)
{
    // Every caption is 15 px tall and uses size 11. Only its start x and its width vary.
    b.itens.push_back(rotulo(QString(), texto, QRectF(x, y, larguraTexto, 15), true, Alinhamento::Esquerda, 11));
    // The rule starts where the caption ends and sits 13 px below the caption's top. For example,
    // x 345 with a caption width of 170 starts the rule at 515.
    b.itens.push_back(linha(QString(), x + larguraTexto, y + 13, larguraLinha));
}

} // namespace

TfRel_006::TfRel_006(QWidget *parent, int tipoRelacao)
    : TfForm_Rel_Modelo(parent, QStringLiteral("fRel_006")), TipoRelacao(tipoRelacao)
{
    auto *grade = new QGridLayout(gbCriterio);
    auto label = [this](const QString &texto) { return new QLabel(texto, gbCriterio); };
    fldExercicio = new QLineEdit(gbCriterio);
    fldExercicio->setObjectName(QStringLiteral("fldExercicio"));
    // With the 9999 mask only digits can be typed. The year is still checked by rmnr::verifica
    // before each print.
    fldExercicio->setInputMask(QStringLiteral("9999"));
    fldExercicio->setFixedWidth(60);
    fldMes = new QComboBox(gbCriterio);
    fldMes->setObjectName(QStringLiteral("fldMes"));
    // Index 0 is the first month. FormShow and actImprimirExecute both rely on the rule index =
    // month - 1.
    fldMes->addItems(rmnr::Meses);
    fldLicenca = new QLineEdit(gbCriterio);
    fldLicenca->setObjectName(QStringLiteral("fldLicenca"));
    fldRT = new QComboBox(gbCriterio);
    fldRT->setObjectName(QStringLiteral("fldRT"));
    grade->addWidget(label(QStringLiteral("Exercício")), 0, 0);
    grade->addWidget(label(QStringLiteral("Mês")), 0, 1);
    grade->addWidget(fldExercicio, 1, 0);
    grade->addWidget(fldMes, 1, 1);
    grade->addWidget(label(QStringLiteral("Nº da Licença de Funcionamento")), 2, 0, 1, 2);
    grade->addWidget(fldLicenca, 3, 0, 1, 2);
    grade->addWidget(label(QStringLiteral("Farmacêutico Responsável")), 4, 0, 1, 2);
    grade->addWidget(fldRT, 5, 0, 1, 2);
    grade->setColumnStretch(1, 1);
    setTabOrder(fldExercicio, fldMes);
    setTabOrder(fldMes, fldLicenca);
    setTabOrder(fldLicenca, fldRT);

    // fldRT has to be filled before FormShow, which looks up the saved person by item data.
    carregaFarmaceuticos();
    PermiteVazio = true;
    // The order of these names must match the positional values that actImprimirExecute passes to
    // memDados.adiciona. Reordering one list without the other moves values into the wrong
    // columns.
    memDados.defineCampos({QStringLiteral("SEQ_NOTA_FISCAL"), QStringLiteral("QTD_PRODUTO"),
                           QStringLiteral("QTD_RECEITA"), QStringLiteral("DES_PRODUTO"),
                           QStringLiteral("DES_APRESENTACAO"), QStringLiteral("NUM_NF"), QStringLiteral("DAT_NF"),
                           QStringLiteral("DAT_OPERACAO"), QStringLiteral("PRESCRITOR"), QStringLiteral("CR"),
                           QStringLiteral("COD_DCB"), QStringLiteral("DES_DCB")});
    // The report reads its rows from memDados, which actImprimirExecute refills on every print.
    qr.dados = &memDados;
    montaRelatorio();
}

void TfRel_006::Abre(QWidget *pai, int tipoRelacao)
{
    // The window's title comes from the texts for tipoRelacao, so each kind opens under its own
    // title.
    relatoriosJanelas::exibe(new TfRel_006(pai, tipoRelacao), rmnr::textos(tipoRelacao).titulo);
}

void TfRel_006::carregaFarmaceuticos()
{
    // The list is cleared first so that a repeated load does not duplicate entries. With no
    // database it stays empty.
    fldRT->clear();
    Database *db = Database::current();
    if (!db)
        return;
    try {
        // Each entry carries num_pessoa as item data. FormShow matches that value with findData,
        // and actImprimirExecute saves it.
        for (const rmnr::Farmaceutico &f : rmnr::farmaceuticos(*db))
            fldRT->addItem(f.texto, f.num_pessoa);
    } catch (const Error &e) {
        // A failing query shows the error and keeps any entries already added before the failure.
        MostraErro(QStringLiteral("Erro QryGeral\n\r\n\r") + e.message());
    }
}

void TfRel_006::FormShow()
{
    TfForm_Rel_Modelo::FormShow();
    // The month and the exercise always start at today's.
    const QDateTime agora = Clock::now();
    // QDate::month returns 1 to 12, so March (3) selects index 2.
    fldMes->setCurrentIndex(agora.date().month() - 1);
    fldExercicio->setText(AnoTexto(agora));
    // The pharmacist comes back by the person's key: a list that changed since keeps the choice
    // on the same person, or on nobody.
    qint64 chave = 0;
    try {
        // A missing or non-numeric setting converts to 0, and so does any exception raised while
        // reading. Either way no pharmacist is restored.
        chave = Configuracao::abre().readString(objectName(), ChaveFarmaceutico).toLongLong();
    } catch (...) {
    }
    // findData returns -1 when the saved person is no longer listed. The combo then shows no
    // selection rather than some other pharmacist.
    fldRT->setCurrentIndex(chave > 0 ? fldRT->findData(chave) : -1);
    // When only one pharmacist exists, that one is chosen whatever the saved key says.
    if (fldRT->count() == 1)
        fldRT->setCurrentIndex(0);
}

// Page header: the relation's form; column titles on every page; the empty month's band; the
// 14 px detail; the signature block at the end.
void TfRel_006::montaRelatorio()
{
    // Everything to the right of x = 345 is sized from the page's usable width.
    const double largura = qr.areaUtil().width();
    Banda *cab = qr.banda(QStringLiteral("bndCabecalho"));
    const QStringList valores{QStringLiteral("qrlNomeEmpresa"), QStringLiteral("qrlNomeFantasia"),
                              QStringLiteral("qrlCnpj"), QStringLiteral("qrlNomeRelatorio")};
    std::vector<Item> mantidos;
    // Only qrlNomeSistema and the four value labels are kept from the template header. All other
    // template items are dropped before the form's own items are added.
    for (Item &i : cab->itens)
        if (i.nome == QLatin1String("qrlNomeSistema") || valores.contains(i.nome))
            mantidos.push_back(i);
    cab->itens = mantidos;
    // The height is 222 because the lowest item, qrlNomeSistema, sits at y 200 and is 20 tall,
    // ending at 220.
    cab->altura = 222;
    // This lambda works only on items kept above. The name must be among them, because the pointer
    // it gets is used directly.
    auto posiciona = [&](const char *nome, const QRectF &g, Alinhamento a = Alinhamento::Esquerda) {
        Item *i = cab->item(QLatin1String(nome));
        i->geometria = g;
        i->alinhamento = a;
        i->fonte.familia = QStringLiteral("Arial");
        i->fonte.pixels = 12;
        i->fonte.negrito = true;
    };
    // A 230 by 110 stamp box at the top left, with its caption just below it at y 112.
    cab->itens.push_back(caixa(QStringLiteral("shpCarimbo"), QRectF(0, 0, 230, 110)));
    cab->itens.push_back(rotulo(QString(), QStringLiteral("Carimbo do C.N.P.J."), QRectF(0, 112, 230, 15), false,
                                Alinhamento::Centro, 11));
    Item figura;
    figura.nome = QStringLiteral("imgLogo");
    figura.tipo = Item::Tipo::Imagem;
    figura.geometria = QRectF(245, 10, 80, 80);
    figura.imagem = figuraCabecalho();
    cab->itens.push_back(figura);
    // The right-hand column starts at 345: the image covers 245 to 325, and 20 px of gap follow.
    // resto is the width left up to the page edge.
    const double x = 345, resto = largura - x;
    // The caption takes 170 px and its rule takes resto - 170, so the rule ends at the right
    // margin.
    legendaComLinha(*cab, QStringLiteral("SECRETARIA DA SAÚDE:"), x, 4, 170, resto - 170);
    legendaComLinha(*cab, QStringLiteral("AUTORIDADE SANITÁRIA:"), x, 26, 170, resto - 170);
    posiciona("qrlNomeRelatorio", QRectF(x, 50, resto, 18), Alinhamento::Centro);
    // posiciona set size 12; the title is then raised to 14.
    cab->item(QStringLiteral("qrlNomeRelatorio"))->fonte.pixels = 14;
    cab->itens.push_back(rotulo(QString(), QStringLiteral("Nº da Licença de Funcionamento"),
                                QRectF(x, 72, resto, 15), false, Alinhamento::Centro, 11));
    // qrlLicenca starts empty. actImprimirExecute fills it with the typed licence number.
    cab->itens.push_back(
        rotulo(QStringLiteral("qrlLicenca"), QString(), QRectF(x, 88, resto, 15), true, Alinhamento::Centro, 12));
    cab->itens.push_back(rotulo(QStringLiteral("QRLabelExercicio"), QStringLiteral("EXERCÍCIO:"),
                                QRectF(x, 110, 80, 15), true, Alinhamento::Esquerda, 11));
    // qrlExercicio and qrlMes also start empty. They receive the typed year and the upper-cased
    // month name at print time.
    cab->itens.push_back(rotulo(QStringLiteral("qrlExercicio"), QString(), QRectF(x + 82, 110, 80, 15), false,
                                Alinhamento::Esquerda, 12));
    cab->itens.push_back(rotulo(QStringLiteral("QRLabelMes"), QStringLiteral("MÊS:"), QRectF(x + 200, 110, 40, 15),
                                true, Alinhamento::Esquerda, 11));
    cab->itens.push_back(rotulo(QStringLiteral("qrlMes"), QString(), QRectF(x + 242, 110, 200, 15), false,
                                Alinhamento::Esquerda, 12));
    // Three caption/value rows at y 134, 152 and 170, each 18 px below the previous one.
    const double y0 = 134;
    const char *legendas[] = {"NOME DO ESTABELECIMENTO:", "ENDEREÇO:", "NOME DO FARMACÊUTICO RESPONSÁVEL E CRF:"};
    const char *campos[] = {"qrlNomeEmpresa", "qrlNomeFantasia", "qrlCnpj"};
    // Row i pairs legendas[i] with campos[i]. As a result the address is shown in qrlNomeFantasia
    // and the pharmacist in qrlCnpj, which is how qrBeforePrint fills them.
    for (int i = 0; i < 3; ++i) {
        cab->itens.push_back(rotulo(QString(), QString::fromUtf8(legendas[i]), QRectF(0, y0 + i * 18, 300, 15), true,
                                    Alinhamento::Esquerda, 11));
        posiciona(campos[i], QRectF(300, y0 + i * 18, largura - 300, 15));
    }
    // Spans the full width at y 200, below the three establishment rows.
    cab->item(QStringLiteral("qrlNomeSistema"))->geometria = QRectF(0, 200, largura, 20);

    // Column titles, left to right, and the detail's fields in the same order.
    const relatorios::Coluna colunas[] = {
        {"Código DCB", "QRDBText1", "COD_DCB", 55, Alinhamento::Centro},
        {"Descrição da DCB", "QRDBText2", "DES_DCB", 125, Alinhamento::Esquerda},
        {"Nome do Medicamento", "QRDBText3", "DES_PRODUTO", 150, Alinhamento::Esquerda},
        {"Apresentação e Concentração", "QRDBText4", "DES_APRESENTACAO", 140, Alinhamento::Esquerda},
        {"", "QRDBText5", "NUM_NF", 115, Alinhamento::Centro},
        {"", "QRDBText6", "DAT_OPERACAO", 80, Alinhamento::Centro},
        {"Nome do Prescritor", "QRDBText7", "PRESCRITOR", 150, Alinhamento::Esquerda},
        {"CR do Prescritor", "QRDBText8", "CR", 100, Alinhamento::Centro},
        {"Quantidade Prescrita", "QRDBText9", "QTD_RECEITA", 65, Alinhamento::Direita},
        {"Quantidade Dispensada", "QRDBText10", "QTD_PRODUTO", 65, Alinhamento::Direita}};
    // The titles band is 32 tall so that a wrapped title fits on two lines.
    Banda *info = qr.banda(QStringLiteral("bndInfo"));
    info->altura = 32;
    Banda *detalhe = qr.banda(QStringLiteral("bndDetalhe"));
    detalhe->altura = 14;
    // xc adds up the column widths: 55+125+150+140+115+80+150+100+65+65 = 1045 px for the whole
    // table.
    double xc = 0;
    for (const relatorios::Coluna &c : colunas) {
        // The fifth and sixth titles have no text of their own. Each gets a name so qrBeforePrint
        // can set it per kind; all other titles stay unnamed.
        const QString nomeTitulo = QLatin1String(c.item) == QLatin1String("QRDBText5") ? QStringLiteral("qrlTipoReceituario")
                                   : QLatin1String(c.item) == QLatin1String("QRDBText6")
                                       ? QStringLiteral("qrlDataNotificacao")
                                       : QString();
        Item titulo = rotulo(nomeTitulo, QString::fromUtf8(c.titulo), QRectF(xc, 0, c.largura, 32), true,
                             Alinhamento::Centro, 10);
        titulo.moldura = true;
        titulo.quebraLinha = true;
        info->itens.push_back(titulo);
        // Each field is inset 2 px on both sides of its column. For example, Código DCB sits at x
        // 2 with width 51.
        Item f = campo(QLatin1String(c.item), QLatin1String(c.campo), QRectF(xc + 2, 0, c.largura - 4, 14),
                       c.alinhamento);
        f.fonte.pixels = 10;
        // The rows keep their 14 px: a text longer than its column is cut there, not printed over the next.
        f.reticencias = true;
        detalhe->itens.push_back(f);
        xc += c.largura;
    }

    // This band is built disabled and zero tall. qrBeforePrint enables it and gives it 200 px only
    // when memDados has no rows.
    Banda vazio;
    vazio.nome = QStringLiteral("bndSemMovimentacao");
    vazio.tipo = Banda::Tipo::Filha;
    vazio.pai = info->nome;
    vazio.habilitada = false;
    vazio.altura = 0;
    // The message spans the table width xc and sits 90 px down, inside the 200 px the band
    // receives.
    vazio.itens.push_back(rotulo(QStringLiteral("QRLabelSemMovimentacao"), rmnr::SemMovimentacao,
                                 QRectF(0, 90, xc, 20), true, Alinhamento::Centro, 14));
    qr.adiciona(vazio);

    Banda resumo;
    resumo.nome = QStringLiteral("bndResumo");
    resumo.tipo = Banda::Tipo::Sumario;
    resumo.altura = 120;
    // The technical-responsible signature line: a 260 px caption followed by a 400 px rule.
    legendaComLinha(resumo, QStringLiteral("ASSINATURA DO RESPONSÁVEL TÉCNICO:"), 0, 16, 260, 400);
    // Start x of the four caption/rule pairs on each of the two rows.
    const double colunasResumo[] = {0, 330, 500, 760};
    const double larguras[] = {200, 100, 190, 150};
    const char *linhasResumo[2][4] = {{"RECEBIDO POR:", "RG:", "ÓRGÃO/SETOR:", "DATA:"},
                                      {"CONFERIDO POR:", "RG:", "ÓRGÃO/SETOR:", "DATA:"}};
    for (int l = 0; l < 2; ++l)
        for (int c = 0; c < 4; ++c) {
            const QString texto = QString::fromUtf8(linhasResumo[l][c]);
            // Caption width is estimated at 8 px per character plus 6. "RG:" gives 30, so its rule
            // is 100 - 30 + 60 = 130, and caption plus rule fill larguras[c] + 60.
            const double lt = texto.size() * 8.0 + 6;
            legendaComLinha(resumo, texto, colunasResumo[c], 46 + l * 26, lt, larguras[c] - lt + 60);
        }
    // The last line, at y 98, fits within the band's 120 px.
    legendaComLinha(resumo, QStringLiteral("DEVOLVIDO EM:"), 0, 98, 110, 200);
    // The summary goes before the page footer, as the engine reads the bands in order.
    qr.adiciona(resumo);
}

void TfRel_006::actImprimirExecute()
{
    // verifica returns an empty value when year and month are acceptable. Otherwise the failure is
    // shown and nothing is printed.
    if (const auto falha = rmnr::verifica(fldExercicio->text(), fldMes->currentIndex())) {
        // When verifica flags the year, the field is reset to the current year before the failure
        // is shown.
        if (falha->anoAtual)
            fldExercicio->setText(AnoTexto(Clock::now()));
        relatoriosJanelas::mostraFalha(this, falha->falha);
        return;
    }
    Banda *cab = qr.banda(QStringLiteral("bndCabecalho"));
    cab->item(QStringLiteral("qrlMes"))->texto = fldMes->currentText().toUpper();
    cab->item(QStringLiteral("qrlExercicio"))->texto = fldExercicio->text();
    cab->item(QStringLiteral("qrlLicenca"))->texto = fldLicenca->text();

    rmnr::Criterios c;
    c.tipoRelacao = TipoRelacao;
    c.ano = fldExercicio->text().trimmed().toInt();
    // Converts the 0-based index back to a month of 1 to 12.
    c.mes = fldMes->currentIndex() + 1;
    GravaCriterios();
    try {
        IniFile ini = Configuracao::abre();
        // Saves num_pessoa as text. With no selection, currentData is invalid and saves an empty
        // string, which FormShow reads back as 0.
        ini.writeString(objectName(), ChaveFarmaceutico, fldRT->currentData().toString());
    } catch (...) {
        // A choice that cannot be saved is not worth stopping the relation for.
    }
    Database *db = Database::current();
    // Without a connection the print is aborted by throwing.
    if (!db)
        throw Error(QStringLiteral("Sem conexão com o banco de dados."));
    // Cleared first so that rows from an earlier print do not pile up.
    memDados.limpa();
    // Each merged line is appended with its values in the order declared by defineCampos.
    for (const rmnr::Linha &l : rmnr::mescla(rmnr::consulta(*db, c)))
        memDados.adiciona({l.seq_nota_fiscal, l.qtd_produto, l.qtd_receita, l.des_produto, l.des_apresentacao,
                           l.num_nf, l.dat_nf, l.dat_operacao, l.prescritor, l.cr, l.cod_dcb, l.des_dcb});
    // Runs after the data is loaded and before the base print, so the empty-month choice uses this
    // run's row count.
    qrBeforePrint();
    TfForm_Rel_Modelo::actImprimirExecute();
}

// The empty month's band in place of the detail; the establishment's lines; the relation's texts.
void TfRel_006::qrBeforePrint()
{
    const bool vazio = memDados.linhas() == 0;
    Banda *semMovimentacao = qr.banda(QStringLiteral("bndSemMovimentacao"));
    semMovimentacao->habilitada = vazio;
    // The empty-month band receives its 200 px only when there are no rows. Otherwise it stays
    // zero tall and disabled.
    semMovimentacao->altura = vazio ? 200 : 0;
    qr.banda(QStringLiteral("bndDetalhe"))->habilitada = !vazio;

    Banda *cab = qr.banda(QStringLiteral("bndCabecalho"));
    cab->item(QStringLiteral("qrlNomeEmpresa"))->texto =
        FormataCPFCNPJ(Estabelecimento.NumCpfCnpj) + QStringLiteral("-") + Estabelecimento.NomPessoa;
    QString endereco = Estabelecimento.Endereco + QStringLiteral(" - ") + Estabelecimento.NomMunicipio
                       + QStringLiteral("/") + Estabelecimento.SigUf;
    // Collapses runs of spaces. One replace pass turns four spaces into two, so the loop repeats
    // until no double space is left.
    while (endereco.contains(QStringLiteral("  ")))
        endereco.replace(QStringLiteral("  "), QStringLiteral(" "));
    cab->item(QStringLiteral("qrlNomeFantasia"))->texto = endereco;
    // Left empty when no pharmacist is selected.
    cab->item(QStringLiteral("qrlCnpj"))->texto = fldRT->currentIndex() >= 0 ? fldRT->currentText() : QString();

    // The relation's name and the two variable column titles depend on TipoRelacao.
    const rmnr::TextosModo t = rmnr::textos(TipoRelacao);
    cab->item(QStringLiteral("qrlNomeRelatorio"))->texto = t.nomeRelatorio;
    Banda *info = qr.banda(QStringLiteral("bndInfo"));
    info->item(QStringLiteral("qrlTipoReceituario"))->texto = t.tipoReceituario;
    info->item(QStringLiteral("qrlDataNotificacao"))->texto = t.dataNotificacao;
}

void TfRel_006::AntesItem(Item &item, QString &texto, const Contexto &ctx)
{
    // The base class runs first, and the text it leaves is the one adjusted here.
    TfForm_Rel_Modelo::AntesItem(item, texto, ctx);
    // capitalizar: the four texts, each word with its first letter upper-case.
    static const QStringList capitalizados{QStringLiteral("QRDBText2"), QStringLiteral("QRDBText3"),
                                           QStringLiteral("QRDBText4"), QStringLiteral("QRDBText7")};
    // Only the DCB description, medicine, presentation and prescriber fields are changed. All
    // other items print as the base left them.
    if (capitalizados.contains(item.nome))
        texto = PrimeiraMaiuscula(texto);
}
