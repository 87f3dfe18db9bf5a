/*
 * Builds the BMPO window, which joins several reports into one document. The cover object fills
 * its report from the establishment data when it is created, and the window owns it together with
 * three parentless balance windows for acquisitions, transfers and losses. Printing checks and
 * saves the criteria, then MontaDocumento fills the header, the cover data, each part through
 * PreparaParteBmpo and the complete balance rows, and adds the checked reports in a fixed order
 * before the preview. The technician group is visible only while the cover box is checked.
 */
#include "reports/windows/uRel_004.h"

#include "frame/Funcoes.h"
#include "frame/global.h"
#include "platform/ExceptionHandler.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/widgets/CursorEspera.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

using namespace report;

TfRel_004_Capa::TfRel_004_Capa()
{
    bmpo::montaCapa(qrCapa);
    qrCapa.titulo = QStringLiteral("QUIVAREL-") + bmpo::TituloCapa;
    Dados.razaoSocial = Estabelecimento.NomPessoa;
    Dados.endereco = bmpo::enderecoCapa(Estabelecimento.Endereco, Estabelecimento.NomMunicipio, Estabelecimento.SigUf);
    Dados.cnpj = FormataCPFCNPJ(Estabelecimento.NumCpfCnpj);
    Dados.telefone = Estabelecimento.NumFone;
    Dados.fax = Estabelecimento.NumFax;
    // The marks start from index -1 here; MontaDocumento overwrites both with the chosen
    // periodicity's index.
    Dados.trimestral = bmpo::marcaTrimestral(-1);
    Dados.anual = bmpo::marcaAnual(-1);
    bmpo::preencheCapa(qrCapa, Dados);
}

// The part windows get no parent, so unique_ptr alone owns them and they are destroyed with this
// window.
TfRel_004::TfRel_004(QWidget *parent)
    : TfForm_Rel_Modelo(parent, QStringLiteral("fRel_004")), m_capa(std::make_unique<TfRel_004_Capa>()),
      m_aquisicoes(std::make_unique<TfRel_005>()), m_transferencias(std::make_unique<TfRel_011>()),
      m_perdas(std::make_unique<TfRel_013>())
{
    auto *grade = new QGridLayout(gbCriterio);
    int linha = 0;
    Criterios = relatoriosJanelas::criaControlesBalanco(gbCriterio, grade, linha);
    grade->addWidget(Criterios.periodicidade, linha++, 0, 1, 4);

    auto *imprimir = new QGroupBox(QStringLiteral("Imprimir"), gbCriterio);
    imprimir->setObjectName(QStringLiteral("gpImprimir"));
    auto *caixas = new QGridLayout(imprimir);
    // Boxes fill a three-column grid row by row: position 4 goes to row 4/3 = 1, column 4%3 = 1.
    const auto caixa = [&](const char *nome, const QString &texto, bool marcada, int posicao) {
        auto *c = new QCheckBox(texto, imprimir);
        c->setObjectName(QLatin1String(nome));
        c->setChecked(marcada);
        caixas->addWidget(c, posicao / 3, posicao % 3);
        return c;
    };
    chkCapa = caixa("chkCapa", QStringLiteral("Capa"), true, 0);
    chkBalancoMedicamento = caixa("chkBalancoMedicamento", QStringLiteral("Balanço Medicamentos"), true, 1);
    chkBalancoAquisicoes = caixa("chkBalancoAquisicoes", QStringLiteral("Balanço Aquisições"), true, 2);
    chkBalancoTransferencias =
        caixa("chkBalancoTransferencias", QStringLiteral("Balanço Transferências (B2)"), true, 3);
    // Losses start unchecked, unlike the other four parts.
    chkBalancoPerdas = caixa("chkBalancoPerdas", QStringLiteral("Balanço Saídas por Perda"), false, 4);
    chkBalancoPerdas->setToolTip(
        QStringLiteral("Balanço das Saídas por perdas - Devolução ao Fornecedor / Distribuidor"));
    grade->addWidget(imprimir, linha++, 0, 1, 4);

    gpRT = new QGroupBox(QStringLiteral("Responsável Técnico"), gbCriterio);
    gpRT->setObjectName(QStringLiteral("gpRT"));
    auto *rt = new QGridLayout(gpRT);
    const auto campo = [&](const char *nome, const QString &rotulo, int l, int c) {
        auto *e = new QLineEdit(gpRT);
        e->setObjectName(QLatin1String(nome));
        rt->addWidget(new QLabel(rotulo, gpRT), l, c);
        rt->addWidget(e, l, c + 1);
        return e;
    };
    fldRT_NOME = campo("fldRT_NOME", QStringLiteral("Nome"), 0, 0);
    fldRT_CRF = campo("fldRT_CRF", QStringLiteral("N. CRF"), 0, 2);
    fldRT_REGIAO = campo("fldRT_REGIAO", QStringLiteral("Região"), 1, 0);
    fldRT_DATA = campo("fldRT_DATA", QStringLiteral("Data"), 1, 2);
    // Unfilled positions show as spaces, so an untouched field still holds the slashes;
    // MontaDocumento treats a date without digits as empty.
    fldRT_DATA->setInputMask(QStringLiteral("99/99/9999; "));
    btnPesquisarRT = new QToolButton(gpRT);
    btnPesquisarRT->setObjectName(QStringLiteral("btnPesquisarRT"));
    btnPesquisarRT->setText(QStringLiteral("..."));
    btnPesquisarRT->setToolTip(QStringLiteral("Pesquisar Responsável Técnico"));
    rt->addWidget(btnPesquisarRT, 0, 4);
    grade->addWidget(gpRT, linha++, 0, 1, 4);
    grade->setColumnStretch(1, 1);
    grade->setColumnStretch(3, 1);

    // The technician block only feeds the cover, so its visibility follows the cover box.
    connect(chkCapa, &QCheckBox::toggled, gpRT, &QWidget::setVisible);
    connect(btnPesquisarRT, &QToolButton::clicked, this, guarded([this](bool) { btnPesquisarRTClick(); }));

    // Without a connection or a stored technician the fields simply start empty; the date is never
    // prefilled.
    if (Database *db = Database::current())
        if (const auto responsavel = relatorios::responsavelTecnico(*db)) {
            fldRT_NOME->setText(responsavel->nome);
            fldRT_CRF->setText(responsavel->documento);
            fldRT_REGIAO->setText(responsavel->uf);
        }

    bmpo::monta(qr);
    memDados.defineCampos(bmpo::Campos);
    qr.dados = &memDados;
}

TfRel_004::~TfRel_004() = default;

void TfRel_004::Abre(QWidget *pai) { relatoriosJanelas::exibe(new TfRel_004(pai), Titulo); }

// Any other kind, such as Devolucoes, gets null; MontaDocumento asks only for the three owned
// kinds.
TfRel_Balanco *TfRel_004::Parte(balanco::Tipo tipo) const
{
    switch (tipo) {
    case balanco::Tipo::Aquisicoes: return m_aquisicoes.get();
    case balanco::Tipo::Transferencias: return m_transferencias.get();
    case balanco::Tipo::Perdas: return m_perdas.get();
    default: return nullptr;
    }
}

void TfRel_004::FormShow()
{
    TfForm_Rel_Modelo::FormShow();
    // Criteria go back to their defaults on every show.
    Criterios.padroes();
    // toggled fires only on a change, so the initial visibility is set here.
    gpRT->setVisible(chkCapa->isChecked());
    resize(675, height());
}

void TfRel_004::btnPesquisarRTClick()
{
    if (const auto responsavel = relatoriosJanelas::pesquisaResponsavelTecnico(this)) {
        fldRT_NOME->setText(responsavel->nome);
        fldRT_CRF->setText(responsavel->documento);
        fldRT_REGIAO->setText(responsavel->uf);
    }
    // Focus moves to the date even when the search returns nothing, since the search never fills
    // it.
    fldRT_DATA->setFocus();
}

void TfRel_004::MontaDocumento(Documento &documento)
{
    const QString inicio = Criterios.dataInicial->text(), fim = Criterios.dataFinal->text();
    const QString exercicio = Criterios.exercicio->text(), licenca = Criterios.licenca->text();
    const int indice = Criterios.indicePeriodicidade();
    const QString periodicidade = balanco::linhaPeriodicidade(indice);
    Banda *cabecalho = qr.banda(QStringLiteral("bndCabecalho"));
    // For example, with 01/01/2024 and 31/03/2024 the title ends in "01/01/2024 a 31/03/2024".
    cabecalho->item(QStringLiteral("qrlNomeRelatorio"))->texto = bmpo::TituloBalanco + inicio + QStringLiteral(" a ") + fim;
    balanco::preencheExercicio(*qr.banda(QStringLiteral("bndInfo")), exercicio, periodicidade, licenca);
    qr.titulo = QStringLiteral("QUIVAREL-") + Titulo;
    m_capa->qrCapa.titulo = qr.titulo;   // the composite is named after its first part

    bmpo::Capa &capa = m_capa->Dados;
    capa.licenca = licenca;
    capa.periodo = inicio + QStringLiteral(" até ") + fim;
    capa.trimestral = bmpo::marcaTrimestral(indice);
    capa.anual = bmpo::marcaAnual(indice);
    capa.exercicio = exercicio;
    capa.rtNome = fldRT_NOME->text();
    capa.rtCrf = fldRT_CRF->text();
    capa.rtRegiao = fldRT_REGIAO->text();
    // A date with no digits typed prints blank on the cover.
    capa.rtData = relatorios::semDigitos(fldRT_DATA->text()) ? QString() : fldRT_DATA->text();
    bmpo::preencheCapa(m_capa->qrCapa, capa);

    Database *db = Database::current();
    // The check comes before any part is loaded, so a missing connection leaves the data
    // untouched.
    if (!db)
        throw DbError(DbError::Kind::Other, QStringLiteral("Sem conexão com o banco de dados."));
    const QDate de = Criterios.inicio(), ate = Criterios.fim();
    const QString flag = bmpo::flagDoTipoLista(TipoLista);
    // Every part gets the same period, list flag, exercise, periodicity and licence, and this
    // window's header so its identification lines match.
    for (balanco::Tipo tipo : {balanco::Tipo::Aquisicoes, balanco::Tipo::Transferencias, balanco::Tipo::Perdas})
        Parte(tipo)->PreparaParteBmpo(de, ate, flag,
                                      balanco::definicao(tipo).prefixoTituloBmpo + inicio + QStringLiteral(" a ") + fim,
                                      exercicio, periodicidade, licenca, *cabecalho);
    bmpo::carrega(memDados, bmpo::balancoCompleto(*db, de, ate));

    // The order here fixes the order of the parts in the document: cover, complete balance,
    // acquisitions, transfers, losses. Unchecked parts are still loaded above but not added.
    if (chkCapa->isChecked())
        documento.adiciona(&m_capa->qrCapa);
    if (chkBalancoMedicamento->isChecked())
        documento.adiciona(&qr);
    if (chkBalancoAquisicoes->isChecked())
        documento.adiciona(&m_aquisicoes->qr);
    if (chkBalancoTransferencias->isChecked())
        documento.adiciona(&m_transferencias->qr);
    if (chkBalancoPerdas->isChecked())
        documento.adiciona(&m_perdas->qr);
}

void TfRel_004::actImprimirExecute()
{
    const bool algumaParte = chkCapa->isChecked() || chkBalancoMedicamento->isChecked()
                             || chkBalancoAquisicoes->isChecked() || chkBalancoTransferencias->isChecked()
                             || chkBalancoPerdas->isChecked();
    // The check receives whether any of the five parts is checked.
    if (!Criterios.verifica(this, algumaParte, true))
        return;
    // Criteria are saved after the check passes but before the load, so a failing load still
    // leaves them saved.
    GravaCriterios();
    Documento documento;
    {
        // The block limits the wait cursor to building the document, so it ends before the preview
        // opens.
        CursorEspera cursor;
        MontaDocumento(documento);
    }
    Visualiza(documento);
}

void TfRel_004::AntesItem(Item &item, QString &texto, const Contexto &ctx)
{
    TfForm_Rel_Modelo::AntesItem(item, texto, ctx);
    // BMPO item rules run after the base window's ones.
    bmpo::antesItem(item, texto, ctx);
}
