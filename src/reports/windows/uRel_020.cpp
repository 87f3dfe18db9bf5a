/*
 * Lays out and runs a monthly relation report. The constructor places the exercise, the month, the
 * three authorisation numbers and the technician's and representative's fields, and declares the
 * eleven columns of `memDados`. It then rebuilds the inherited report layout in montaRelatorio.
 * actImprimirExecute checks the exercise and the month and copies the fields into the header
 * labels. It then queries the month's rows while a wait panel is shown, loads them into `memDados`
 * and prints through the base class. AntesItem capitalises the first letters of selected header
 * and detail texts as they are printed.
 */
#include "reports/windows/uRel_020.h"

#include "frame/Funcoes.h"
#include "frame/global.h"
#include "platform/Errors.h"
#include "platform/ExceptionHandler.h"
#include "platform/db/Database.h"
#include "platform/widgets/CursorEspera.h"
#include "reports/Rel_006.h"
#include "reports/Rel_020.h"
#include "reports/ItensRelatorio.h"
#include "reports/windows/JanelasRelatorio.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

using namespace report;
using relatorios::caixa;
using relatorios::campo;
using relatorios::linha;
using relatorios::rotulo;

TfRel_020::TfRel_020(QWidget *parent) : TfForm_Rel_Modelo(parent, QStringLiteral("fRel_020"))
{
    gbCriterio->setTitle(QStringLiteral("Critérios / Dados Relatório"));
    auto *grade = new QGridLayout(gbCriterio);
    auto label = [this](const QString &texto) { return new QLabel(texto, gbCriterio); };
    auto edit = [this](const char *nome) {
        auto *e = new QLineEdit(gbCriterio);
        e->setObjectName(QLatin1String(nome));
        return e;
    };
    fldExercicio = edit("fldExercicio");
    fldExercicio->setInputMask(QStringLiteral("9999"));
    fldExercicio->setFixedWidth(60);
    fldMes = new QComboBox(gbCriterio);
    fldMes->setObjectName(QStringLiteral("fldMes"));
    fldMes->addItems(rmnr::Meses);
    // Index -1 leaves no month selected until the user picks one; rmv::verifica receives that -1
    // if no month is picked.
    fldMes->setCurrentIndex(-1);
    fldAutorizacaoFuncionamento = edit("fldAutorizacaoFuncionamento");
    fldLicencaFuncionamento = edit("fldLicencaFuncionamento");
    fldAutorizacaoEspecial = edit("fldAutorizacaoEspecial");
    fldRT_NOME = edit("fldRT_NOME");
    btnPesquisarComprador = new QToolButton(gbCriterio);
    btnPesquisarComprador->setObjectName(QStringLiteral("btnPesquisarComprador"));
    btnPesquisarComprador->setText(QStringLiteral("..."));
    btnPesquisarComprador->setToolTip(QStringLiteral("Pesquisar Responsável Técnico"));
    connect(btnPesquisarComprador, &QToolButton::clicked, this,
            guarded([this](bool) { btnPesquisarCompradorClick(); }));
    fldRT_CRF = edit("fldRT_CRF");
    fldRL_NOME = edit("fldRL_NOME");
    // A child of the window itself, not of the criteria box, so actImprimirExecute can centre it
    // over the whole window. It stays hidden outside a query.
    pnlAguarde = new QLabel(QStringLiteral("Selecionando registros. Aguarde..."), this);
    pnlAguarde->setObjectName(QStringLiteral("pnlAguarde"));
    pnlAguarde->setAlignment(Qt::AlignCenter);
    pnlAguarde->setFrameShape(QFrame::Box);
    pnlAguarde->setAutoFillBackground(true);
    pnlAguarde->hide();

    grade->addWidget(label(QStringLiteral("Exercício")), 0, 0);
    grade->addWidget(label(QStringLiteral("Mês")), 0, 1);
    grade->addWidget(fldExercicio, 1, 0);
    grade->addWidget(fldMes, 1, 1);
    grade->addWidget(label(QStringLiteral("Nº da Autorização de Funcionamento")), 2, 0, 1, 2);
    grade->addWidget(label(QStringLiteral("Nº da Licença de Funcionamento")), 2, 2);
    grade->addWidget(label(QStringLiteral("Nº da Autorização Especial")), 2, 3);
    grade->addWidget(fldAutorizacaoFuncionamento, 3, 0, 1, 2);
    grade->addWidget(fldLicencaFuncionamento, 3, 2);
    grade->addWidget(fldAutorizacaoEspecial, 3, 3);
    grade->addWidget(label(QStringLiteral("Nome do Responsável Técnico")), 4, 0, 1, 2);
    grade->addWidget(label(QStringLiteral("N. CRF")), 4, 3);
    auto *rt = new QHBoxLayout;
    rt->addWidget(fldRT_NOME, 1);
    rt->addWidget(btnPesquisarComprador);
    grade->addLayout(rt, 5, 0, 1, 3);
    grade->addWidget(fldRT_CRF, 5, 3);
    grade->addWidget(label(QStringLiteral("Nome do Representante Legal")), 6, 0, 1, 2);
    grade->addWidget(fldRL_NOME, 7, 0, 1, 4);
    // Any extra width goes to the licence and special-authorisation columns, 2 and 3.
    grade->setColumnStretch(2, 1);
    grade->setColumnStretch(3, 1);
    // Each pair in the array is chained in turn, so Tab follows this order, with the search button
    // between the technician's name and CRF.
    QWidget *ordem[] = {fldExercicio,    fldMes,     fldAutorizacaoFuncionamento, fldLicencaFuncionamento,
                        fldAutorizacaoEspecial, fldRT_NOME, btnPesquisarComprador, fldRT_CRF, fldRL_NOME};
    for (int i = 1; i < int(std::size(ordem)); ++i)
        setTabOrder(ordem[i - 1], ordem[i]);

    // These names are the ones the detail items refer to in montaRelatorio. Each
    // `memDados.adiciona` must give its values in this same order.
    memDados.defineCampos({QStringLiteral("COD_DCB"), QStringLiteral("DES_DCB"), QStringLiteral("DES_PRODUTO"),
                           QStringLiteral("DES_APRESENTACAO"), QStringLiteral("QTD_PRODUTO"),
                           QStringLiteral("NUM_LOTE_PRODUTO"), QStringLiteral("NUM_NF"), QStringLiteral("DAT_NF"),
                           QStringLiteral("COMPRADOR"), QStringLiteral("NUM_CPF_CNPJ"), QStringLiteral("SIG_UF")});
    qr.dados = &memDados;
    // Runs after `qr.dados` is set, and reshapes the bands the report already has.
    montaRelatorio();
}

void TfRel_020::Abre(QWidget *pai) { relatoriosJanelas::exibe(new TfRel_020(pai), rmv::Titulo); }

void TfRel_020::FormShow()
{
    TfForm_Rel_Modelo::FormShow();
    // The size is set again on every show, overriding whatever size the base FormShow leaves.
    resize(779, 320);
}

// The header (first page only) with the establishment's authorisations and representatives; the
// column titles at the top of every page; the 15 px detail.
void TfRel_020::montaRelatorio()
{
    // Every horizontal position below is derived from the report's usable width.
    const double largura = qr.areaUtil().width();
    Banda *cab = qr.banda(QStringLiteral("bndCabecalho"));
    cab->apenasPrimeiraPagina = true;
    std::vector<Item> mantidos;
    // Only the system-name and company-name items are kept from the inherited header; all other
    // items are dropped and rebuilt below.
    for (Item &i : cab->itens)
        if (i.nome == QLatin1String("qrlNomeSistema") || i.nome == QLatin1String("qrlNomeEmpresa"))
            mantidos.push_back(i);
    cab->itens = mantidos;
    // 282 fits the lowest item, the system name at 258 with a height of 20, plus a small margin.
    cab->altura = 282;
    auto texto = [&](const QString &nome, const QString &t, const QRectF &g, bool negrito = false,
                     Alinhamento a = Alinhamento::Esquerda, int pixels = 11) {
        cab->itens.push_back(rotulo(nome, t, g, negrito, a, pixels));
    };
    Item figura;
    figura.nome = QStringLiteral("imgLogo");
    figura.tipo = Item::Tipo::Imagem;
    figura.geometria = QRectF(0, 0, 80, 80);
    // The logo position is filled with a plain green 80x80 square built in code.
    QImage img(80, 80, QImage::Format_RGB32);
    img.fill(QColor(0, 128, 64));
    figura.imagem = img;
    cab->itens.push_back(figura);
    // The CNPJ stamp box is 230 wide at the right edge, and the titles are centred in a width of
    // xCaixa - 100 starting at x 95. For example, a usable width of 1000 puts the box at 770 and
    // makes the title area 670 wide, ending at 765.
    const double xCaixa = largura - 230, centro = xCaixa - 100;
    for (const auto &[legenda, y] : {std::pair{"SECRETARIA DA SAÚDE:", 4.0}, std::pair{"AUTORIDADE SANITÁRIA:", 24.0}}) {
        texto(QString(), QString::fromUtf8(legenda), QRectF(95, y, 160, 15), true);
        // Each caption's underline starts at 255, just past the 160-wide caption at 95, and ends
        // at 255 + (xCaixa - 275) = xCaixa - 20, which is 20 short of the stamp box.
        cab->itens.push_back(linha(QString(), 255, y + 13, xCaixa - 275));
    }
    cab->itens.push_back(caixa(QStringLiteral("shpCarimboCnpj"), QRectF(xCaixa, 0, 230, 92)));
    texto(QString(), QStringLiteral("Carimbo do C.N.P.J."), QRectF(xCaixa, 94, 230, 14), false, Alinhamento::Centro);
    texto(QStringLiteral("QRLabelTitulo"), rmv::NomeRelacao, QRectF(95, 46, centro, 16), true, Alinhamento::Centro, 13);
    texto(QStringLiteral("QRLabelSubtitulo"), QStringLiteral("INDÚSTRIA / DISTRIBUIDORA"), QRectF(95, 64, centro, 16),
          true, Alinhamento::Centro, 12);
    texto(QString(), QStringLiteral("MÊS/ANO:"), QRectF(95, 88, 70, 15), true);
    texto(QStringLiteral("qrlMesAno"), QString(), QRectF(165, 88, 200, 15), false, Alinhamento::Esquerda, 12);
    cab->itens.push_back(caixa(QStringLiteral("shpCarimboVisa"), QRectF(xCaixa, 114, 230, 110)));
    texto(QString(), QStringLiteral("Carimbo da VISA"), QRectF(xCaixa, 226, 230, 14), false, Alinhamento::Centro);

    // A value written over its caption's line.
    auto sobreLinha = [&](const QString &nome, const QString &legenda, double x, double y, double w) {
        // The value sits in bold at y, its line at y + 16 ends 10 short of the width, and the
        // caption sits in small type just below, at y + 17.
        texto(nome, QString(), QRectF(x, y, w, 15), true, Alinhamento::Esquerda, 12);
        cab->itens.push_back(linha(QString(), x, y + 16, w - 10));
        texto(QString(), legenda, QRectF(x, y + 17, w, 13), false, Alinhamento::Esquerda, 10);
    };
    // The kept company item moves under the stamp row and gets Arial at 12 px, so it reads as the
    // value above its own caption at 129.
    Item *empresa = cab->item(QStringLiteral("qrlNomeEmpresa"));
    empresa->geometria = QRectF(0, 112, xCaixa - 20, 15);
    empresa->fonte.familia = QStringLiteral("Arial");
    empresa->fonte.pixels = 12;
    cab->itens.push_back(linha(QString(), 0, 128, xCaixa - 30));
    texto(QString(), QStringLiteral("Nome da Empresa e/ou Estabelecimento"), QRectF(0, 129, 400, 13), false,
          Alinhamento::Esquerda, 10);
    sobreLinha(QStringLiteral("qrlEndereco"), QStringLiteral("Endereço completo e telefone da empresa"), 0, 148,
               xCaixa - 20);
    // The width to the left of the stamps splits into three columns for the authorisations and the
    // signature lines. For example, an xCaixa of 770 gives thirds of 250, each with 240 for its
    // text.
    const double terco = (xCaixa - 20) / 3;
    const char *autorizacoes[3][2] = {{"AUT. DE FUNCIONAMENTO Nº", "qrlAutorizacaoFuncionamento"},
                                      {"LICENÇA DE FUNCIONAMENTO Nº", "qrlLicencaFuncionamento"},
                                      {"AUTORIZAÇÃO ESPECIAL Nº", "qrlAutorizacaoEspecial"}};
    // Each number on the line under its caption: a caption and a number side by side do not fit a third.
    for (int i = 0; i < 3; ++i) {
        texto(QString(), QString::fromUtf8(autorizacoes[i][0]), QRectF(i * terco, 182, terco - 10, 15), true);
        texto(QLatin1String(autorizacoes[i][1]), QString(), QRectF(i * terco, 197, terco - 10, 15), false,
              Alinhamento::Esquerda, 12);
        // `back()` is the number item just added: a number too long for its third ends in an
        // ellipsis.
        cab->itens.back().reticencias = true;
    }
    sobreLinha(QStringLiteral("qrlNomeRL"), QStringLiteral("Nome e assinatura do representante legal"), 0, 220, terco);
    sobreLinha(QStringLiteral("qrlNomeRT"), QStringLiteral("Nome e assinatura do responsável técnico"), terco, 220,
               terco);
    sobreLinha(QStringLiteral("qrlNumCR"), QStringLiteral("CR Nº"), 2 * terco, 220, terco);
    // The system name moves to the bottom of the header and spans the full width.
    cab->item(QStringLiteral("qrlNomeSistema"))->geometria = QRectF(0, 258, largura, 20);

    // The column titles print at the top of every page, the first included, under the header.
    Banda *info = qr.banda(QStringLiteral("bndInfo"));
    // Turned into a page header and detached from its parent band, so the column titles repeat at
    // the top of every page.
    info->tipo = Banda::Tipo::CabecalhoPagina;
    info->pai.clear();
    info->altura = 30;
    Banda *detalhe = qr.banda(QStringLiteral("bndDetalhe"));
    detalhe->altura = 15;
    // The widths add up to 1045 and are laid out left to right from 0, with no gaps between
    // columns.
    const relatorios::Coluna colunas[] = {
        {"Nº DCB", "QRDBText1", "COD_DCB", 45, Alinhamento::Centro},
        {"Descrição DCB", "QRDBText2", "DES_DCB", 110, Alinhamento::Esquerda},
        {"Medicamento", "QRDBText3", "DES_PRODUTO", 135, Alinhamento::Esquerda},
        {"Apresentação", "QRDBText4", "DES_APRESENTACAO", 120, Alinhamento::Esquerda},
        {"Qtd", "QRDBText5", "QTD_PRODUTO", 40, Alinhamento::Direita},
        {"Lote", "QRDBText11", "NUM_LOTE_PRODUTO", 75, Alinhamento::Centro},
        {"Nº NF", "QRDBText8", "NUM_NF", 60, Alinhamento::Centro},
        {"Data NF", "QRDBText9", "DAT_NF", 70, Alinhamento::Centro},
        {"Comprador / End. Completo", "QRDBText6", "COMPRADOR", 250, Alinhamento::Esquerda},
        {"CNPJ", "QRDBText7", "NUM_CPF_CNPJ", 110, Alinhamento::Centro},
        {"UF", "QRDBText10", "SIG_UF", 30, Alinhamento::Centro}};
    const QStringList textos{QStringLiteral("DES_DCB"), QStringLiteral("DES_PRODUTO"), QStringLiteral("DES_APRESENTACAO"),
                             QStringLiteral("NUM_LOTE_PRODUTO"), QStringLiteral("COMPRADOR")};
    double x = 0;
    for (const relatorios::Coluna &c : colunas) {
        Item titulo =
            rotulo(QString(), QString::fromUtf8(c.titulo), QRectF(x, 0, c.largura, 30), true, Alinhamento::Centro, 10);
        titulo.moldura = true;
        titulo.quebraLinha = true;
        info->itens.push_back(titulo);
        // Each value is inset 2 px from each side of its title cell; for example, the DCB column
        // spans 0 to 45 and its value spans 2 to 43.
        Item f = campo(QLatin1String(c.item), QLatin1String(c.campo), QRectF(x + 2, 0, c.largura - 4, 15),
                       c.alinhamento);
        f.fonte.pixels = 10;
        // The texts wrap inside their column and the row grows to show them whole (a buyer's full
        // address is what the cell is for); the short values are cut at their column.
        const bool quebra = textos.contains(QLatin1String(c.campo));
        f.quebraLinha = f.cresce = quebra;
        f.reticencias = !quebra;
        detalhe->itens.push_back(f);
        x += c.largura;
    }
}

void TfRel_020::actImprimirExecute()
{
    // A failed check is shown and nothing else happens: no header text is written and no query
    // runs.
    if (const auto falha = rmv::verifica(fldExercicio->text(), fldMes->currentIndex())) {
        relatoriosJanelas::mostraFalha(this, *falha);
        return;
    }
    CursorEspera cursor;
    Banda *cab = qr.banda(QStringLiteral("bndCabecalho"));
    // This local lambda hides relatorios::rotulo inside this method; it only sets the text of an
    // existing header item.
    auto rotulo = [cab](const char *nome, const QString &texto) { cab->item(QLatin1String(nome))->texto = texto; };
    rotulo("qrlLicencaFuncionamento", fldLicencaFuncionamento->text());
    rotulo("qrlAutorizacaoFuncionamento", fldAutorizacaoFuncionamento->text());
    rotulo("qrlAutorizacaoEspecial", fldAutorizacaoEspecial->text());
    rotulo("qrlMesAno", fldMes->currentText() + QStringLiteral("/") + fldExercicio->text());
    rotulo("qrlNomeRL", fldRL_NOME->text());
    rotulo("qrlNomeRT", fldRT_NOME->text());
    rotulo("qrlNumCR", fldRT_CRF->text());
    // The address label joins the establishment's address and its phone number.
    rotulo("qrlEndereco", Estabelecimento.Endereco + QStringLiteral(" / ") + Estabelecimento.NumFone);

    Database *db = Database::current();
    // Thrown before the wait panel appears, so the panel is never left showing on this path.
    if (!db)
        throw Error(QStringLiteral("Sem conexão com o banco de dados."));
    // A 300x40 panel centred on the window: its top-left corner is 150 px left of and 20 px above
    // the centre.
    pnlAguarde->setGeometry(rect().center().x() - 150, rect().center().y() - 20, 300, 40);
    pnlAguarde->show();
    pnlAguarde->raise();
    // `repaint` draws immediately, because no events are processed while the query blocks.
    repaint();
    std::vector<rmv::Linha> linhas;
    {
        // The guard hides the panel and repaints the window when the block ends, whether the query
        // returns or throws.
        struct Painel
        {
            TfRel_020 *j;
            ~Painel()
            {
                j->pnlAguarde->hide();
                j->repaint();
            }
        } painel{this};
        // The month passed to the query is the combo index plus one, so the first entry is month
        // 1. The exercise text keeps only its digits before toInt.
        linhas = rmv::consulta(*db, SomenteNumeros(fldExercicio->text()).toInt(), fldMes->currentIndex() + 1);
    }
    // Cleared only after the query succeeds, so a failed query leaves the rows of the previous run
    // in `memDados`.
    memDados.limpa();
    // Values go in the order of defineCampos; the buyer text comes from rmv::comprador and the CPF
    // or CNPJ is formatted.
    for (const rmv::Linha &l : linhas)
        memDados.adiciona({l.cod_dcb, l.des_dcb, l.des_produto, l.des_apresentacao, l.qtd_produto, l.num_lote_produto,
                           l.num_nf, l.dat_nf, rmv::comprador(l), FormataCPFCNPJ(l.num_cpf_cnpj), l.sig_uf});
    // The criteria are saved only once the query has succeeded.
    GravaCriterios();
    TfForm_Rel_Modelo::actImprimirExecute();
}

void TfRel_020::btnPesquisarCompradorClick()
{
    if (const auto rt = relatoriosJanelas::pesquisaResponsavelTecnico(this)) {
        fldRT_NOME->setText(rt->nome);
        fldRT_CRF->setText(rt->documento);
    }
    fldRT_CRF->setFocus();
}

void TfRel_020::AntesItem(Item &item, QString &texto, const Contexto &ctx)
{
    TfForm_Rel_Modelo::AntesItem(item, texto, ctx);
    // fncCapitalizar: the establishment's and representatives' lines and the medicine's texts.
    static const QStringList capitalizados{QStringLiteral("qrlNomeEmpresa"), QStringLiteral("qrlNomeRL"),
                                           QStringLiteral("qrlNomeRT"),      QStringLiteral("qrlEndereco"),
                                           QStringLiteral("QRDBText2"),      QStringLiteral("QRDBText3"),
                                           QStringLiteral("QRDBText4")};
    // Matches by item name: the four header labels and QRDBText2 to QRDBText4, the DCB
    // description, medicine and presentation columns.
    if (capitalizados.contains(item.nome))
        texto = PrimeiraMaiuscula(texto);
}
