/*
 * Lays out and runs the register-book window. It holds a grid with the period, the list type and
 * the term texts (firm, pharmacy, pharmacist, address, CNPJ, place and date), an optional JPEG
 * signature, and a progress line that stays hidden. actImprimirExecute checks the period, then has
 * livro::calcula compute the book's rows, reporting its steps to `passo` and its rows to
 * `progresso`. It loads the rows into `memDados`, fills both terms from the same field texts and
 * counts the sheets. The book is previewed as one document: the opening term, then the lines, then
 * the closing term. `m_totalFolhas` carries the sheet count into the item hooks of all three
 * reports.
 */
#include "reports/windows/uRel_019.h"

#include "frame/Funcoes.h"
#include "frame/global.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/ExceptionHandler.h"
#include "platform/Paths.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/widgets/CursorEspera.h"
#include "reports/windows/JanelasRelatorio.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace report;

TfRel_019::TfRel_019(QWidget *parent) : TfForm_Rel_Modelo(parent, QStringLiteral("fRel_019"))
{
    gbCriterio->setTitle(QStringLiteral("Critérios / Dados Relatório"));
    auto *grade = new QGridLayout(gbCriterio);
    int linha = 0;
    // Places a field on the current `linha` (captured by reference) at column `coluna + 1`,
    // spanning `largura` columns. An empty caption leaves column `coluna` empty. For example, the
    // initial date has its caption at 0 and its field at 1, and the final date has its caption at
    // 2 and its field at 3.
    const auto edit = [&](const char *nome, const QString &rotulo, int coluna = 0, int largura = 3) {
        auto *e = new QLineEdit(gbCriterio);
        e->setObjectName(QLatin1String(nome));
        if (!rotulo.isEmpty())
            grade->addWidget(new QLabel(rotulo, gbCriterio), linha, coluna);
        grade->addWidget(e, linha, coluna + 1, 1, largura);
        return e;
    };
    // Only builds the button; each caller places it in the grid itself, usually in column 4.
    const auto botao = [&](const char *nome, const QString &texto, const QString &dica) {
        auto *b = new QToolButton(gbCriterio);
        b->setObjectName(QLatin1String(nome));
        b->setText(texto);
        b->setToolTip(dica);
        b->setCursor(Qt::PointingHandCursor);
        return b;
    };

    fldDataInicial = edit("fldDataInicial", QStringLiteral("Período"), 0, 1);
    fldDataFinal = edit("fldDataFinal", QStringLiteral("Até "), 2, 1);
    for (QLineEdit *e : {fldDataInicial, fldDataFinal})
        e->setInputMask(QStringLiteral("99/99/9999; "));
    // `linha` must advance before each new row, because the helper reads its value at every call.
    ++linha;
    grade->addWidget(new QLabel(QStringLiteral("Listas"), gbCriterio), linha, 0);
    fldTipoLista = new QComboBox(gbCriterio);
    fldTipoLista->setObjectName(QStringLiteral("fldTipoLista"));
    fldTipoLista->addItems(livro::Listas);
    grade->addWidget(fldTipoLista, linha, 1);
    // Two criteria a line, so the window stays within a small screen's height.
    fldTitulo = edit("fldTitulo", QStringLiteral("Título"), 2, 1);
    ++linha;
    fldFirma = edit("fldFirma", QStringLiteral("Nome da Firma"), 0, 1);
    fldFarmacia = edit("fldFarmacia", QStringLiteral("Nome da Farmácia"), 2, 1);
    ++linha;
    fldFarmaceutico = edit("fldFarmaceutico", QStringLiteral("Nome do Farmacêutico"), 0, 1);
    fldNumCrf = edit("fldNumCrf", QStringLiteral("N. CRF"), 2, 1);
    btnPesquisarComprador = botao("btnPesquisarComprador", QStringLiteral("..."),
                                  QStringLiteral("Pesquisar Responsável Técnico"));
    grade->addWidget(btnPesquisarComprador, linha, 4);
    ++linha;
    fldEndereco = edit("fldEndereco", QStringLiteral("Endereço"), 0, 1);
    fldNumero = edit("fldNumero", QStringLiteral("Número"), 2, 1);
    ++linha;
    fldCidade = edit("fldCidade", QStringLiteral("Cidade"), 0, 1);
    fldEstado = edit("fldEstado", QStringLiteral("Estado"), 2, 1);
    ++linha;
    fldInscricao = edit("fldInscricao", QStringLiteral("Inscrição Estadual"), 0, 1);
    fldCnpj = edit("fldCnpj", QStringLiteral("Cnpj"), 2, 1);
    // Letters or digits in the first twelve places, as an alphanumeric CNPJ has them.
    fldCnpj->setInputMask(QStringLiteral(">NN.NNN.NNN/NNNN-99;_"));
    ++linha;
    // With the default column and width, the field spans columns 1 to 3, which leaves column 4 for
    // the "Hoje" button.
    fldLocaData = edit("fldLocaData", QStringLiteral("Local e Data"));
    btnHoje = botao("btnHoje", QStringLiteral("Hoje"), QStringLiteral("clique para preencher com a data atual"));
    grade->addWidget(btnHoje, linha, 4);
    ++linha;
    grade->addWidget(new QLabel(QStringLiteral("Imagem da Assinatura ( opcional )"), gbCriterio), linha, 0, 1, 2);
    imgAssinatura = new QLabel(gbCriterio);
    imgAssinatura->setObjectName(QStringLiteral("imgAssinatura"));
    // A fixed 160x50 box with scaled contents, so any picture is stretched to fit the box instead
    // of resizing the grid.
    imgAssinatura->setFixedSize(160, 50);
    imgAssinatura->setFrameShape(QFrame::Box);
    imgAssinatura->setScaledContents(true);
    grade->addWidget(imgAssinatura, linha, 2);
    BitBtn1 = botao("BitBtn1", QStringLiteral("Selecionar imagem"), QStringLiteral("Selecionar imagem JPEG"));
    btnLimparImagem = botao("btnLimparImagem", QStringLiteral("Limpar imagem"), QString());
    grade->addWidget(BitBtn1, linha, 3);
    grade->addWidget(btnLimparImagem, linha, 4);
    // Never shown. It holds the picture's path, which FormShow reads to load the picture again and
    // which the clear button empties.
    fldNomeImagem = new QLineEdit(gbCriterio);
    fldNomeImagem->setObjectName(QStringLiteral("fldNomeImagem"));
    fldNomeImagem->setVisible(false);
    grade->setColumnStretch(1, 1);
    grade->setColumnStretch(3, 1);

    // The step, the message and the bar share one line under the criteria, its room kept while
    // they are hidden, so the window neither grows during a run nor runs off a small screen.
    auto *dados = static_cast<QVBoxLayout *>(pnlDados->layout());
    auto *andamento = new QHBoxLayout;
    lblStep = new QLabel(pnlDados);
    lblStep->setObjectName(QStringLiteral("lblStep"));
    lblStep->setMinimumWidth(90);
    pnlAguarde = new QLabel(pnlDados);
    pnlAguarde->setObjectName(QStringLiteral("pnlAguarde"));
    pnlAguarde->setAlignment(Qt::AlignCenter);
    pnlAguarde->setFrameShape(QFrame::Panel);
    ProgressBar1 = new QProgressBar(pnlDados);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    for (QWidget *w : std::initializer_list<QWidget *>{lblStep, pnlAguarde, ProgressBar1}) {
        QSizePolicy politica = w->sizePolicy();
        politica.setRetainSizeWhenHidden(true);
        w->setSizePolicy(politica);
        // The step label gets stretch 0 (it keeps at least 90 px), while the message and the bar
        // get stretch 1 and share the rest of the width.
        andamento->addWidget(w, w == lblStep ? 0 : 1);
        w->setVisible(false);
    }
    // Inserted before the layout's last item, so that item stays at the bottom.
    dados->insertLayout(dados->count() - 1, andamento);

    connect(btnPesquisarComprador, &QToolButton::clicked, this, guarded([this](bool) { btnPesquisarCompradorClick(); }));
    connect(btnHoje, &QToolButton::clicked, this, guarded([this](bool) { btnHojeClick(); }));
    connect(BitBtn1, &QToolButton::clicked, this, guarded([this](bool) { BitBtn1Click(); }));
    connect(btnLimparImagem, &QToolButton::clicked, this, guarded([this](bool) { btnLimparImagemClick(); }));

    livro::monta(qr);
    memDados.defineCampos(livro::Campos);
    qr.dados = &memDados;
    livro::montaTermo(qrAbertura, livro::TituloAbertura);
    livro::montaTermo(qrEncerramento, livro::TituloEncerramento);
    // Both terms get the same item hook as the main report. It reads `m_totalFolhas` when each
    // item is drawn, not when the hook is set, so the count made in actImprimirExecute reaches all
    // three reports.
    for (Relatorio *termo : {&qrAbertura, &qrEncerramento})
        termo->antesItem = [this](Item &item, QString &texto, const Contexto &ctx) {
            livro::antesItem(item, texto, ctx, m_totalFolhas);
        };
}

void TfRel_019::Abre(QWidget *pai) { relatoriosJanelas::exibe(new TfRel_019(pai), Titulo); }

void TfRel_019::FormShow()
{
    TfForm_Rel_Modelo::FormShow();
    // When no list is selected (index -1), the first list is chosen.
    if (fldTipoLista->currentIndex() < 0)
        fldTipoLista->setCurrentIndex(0);
    // Fills a field only when it is blank or holds only spaces, so texts already in the fields are
    // kept.
    const auto padrao = [](QLineEdit *e, const QString &valor) {
        if (e->text().trimmed().isEmpty())
            e->setText(valor);
    };
    padrao(fldFirma, Estabelecimento.NomPessoa);
    padrao(fldFarmacia, Estabelecimento.NomFantasia);
    padrao(fldEndereco, Estabelecimento.Endereco);
    padrao(fldCidade, PrimeiraMaiuscula(Estabelecimento.NomMunicipio));
    padrao(fldEstado, Estabelecimento.SigUf);
    // A CNPJ that is not whole (none yet, or one cut short by an older digit-only field) becomes
    // the establishment's.
    if (normalizeCpfCnpj(fldCnpj->text()).size() != 14)
        fldCnpj->setText(FormataCPFCNPJ(Estabelecimento.NumCpfCnpj));
    // Runs after the city default, so the place-and-date text uses the city as it now stands in
    // the field.
    padrao(fldLocaData, livro::textoLocalData(fldCidade->text(), Clock::today()));
    // A remembered picture is shown again only if the file still opens and passes the JPEG check.
    // Otherwise the box stays empty, but fldNomeImagem keeps the path.
    if (!fldNomeImagem->text().isEmpty()) {
        QFile arquivo(fldNomeImagem->text());
        if (arquivo.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = arquivo.readAll();
            if (relatorios::ehJpeg(bytes)) {
                m_assinatura = QImage::fromData(bytes);
                imgAssinatura->setPixmap(QPixmap::fromImage(m_assinatura));
            }
        }
    }
    // As high as the criteria and the progress line need, no more: the window fits a 1024x700
    // screen.
    resize(776, minimumSizeHint().height());
}

void TfRel_019::btnPesquisarCompradorClick()
{
    // When a technician is chosen, the name and CRF are filled in; otherwise both are left as they
    // were. Focus goes to the CRF field either way.
    if (const auto rt = relatoriosJanelas::pesquisaResponsavelTecnico(this)) {
        fldFarmaceutico->setText(rt->nome);
        fldNumCrf->setText(rt->documento);
    }
    fldNumCrf->setFocus();
}

void TfRel_019::btnHojeClick() { fldLocaData->setText(livro::textoLocalData(fldCidade->text(), Clock::today())); }

bool TfRel_019::CarregaAssinatura(const QString &arquivo)
{
    QFile f(arquivo);
    // A file that cannot be opened gives empty bytes, which then go through the same JPEG check as
    // any other content.
    const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    if (!relatorios::ehJpeg(bytes)) {
        MostraErro(relatorios::MsgNaoJpeg);
        return false;
    }
    m_assinatura = QImage::fromData(bytes);
    imgAssinatura->setPixmap(QPixmap::fromImage(m_assinatura));
    // The path is stored only after a successful load, so a refused file leaves the previous
    // picture and path in place.
    fldNomeImagem->setText(arquivo);
    return true;
}

void TfRel_019::BitBtn1Click()
{
    const QString arquivo = Dialogs::instance().openFileName(QStringLiteral("Imagem da Assinatura"), Paths::pastaSistema(),
                                                             QStringLiteral("Imagem JPEG (*.jpg *.jpeg)"));
    // An empty name from the dialog leaves the current picture untouched.
    if (!arquivo.isEmpty())
        CarregaAssinatura(arquivo);
}

void TfRel_019::btnLimparImagemClick()
{
    // Clearing the path as well means FormShow finds no file to show again.
    m_assinatura = QImage();
    imgAssinatura->clear();
    fldNomeImagem->clear();
}

// Reads the fields afresh at each call; actImprimirExecute calls it three times: once for each
// term and once for the sheet count.
livro::Termo TfRel_019::termo() const
{
    livro::Termo t;
    t.titulo = fldTitulo->text();
    t.firma = fldFirma->text();
    t.farmacia = fldFarmacia->text();
    t.farmaceutico = fldFarmaceutico->text();
    // The street and the number are combined into one address text for the terms.
    t.endereco = livro::enderecoTermo(fldEndereco->text(), fldNumero->text());
    t.cidade = fldCidade->text();
    t.estado = fldEstado->text();
    t.inscricao = fldInscricao->text();
    t.cnpj = fldCnpj->text();
    t.localData = fldLocaData->text();
    return t;
}

void TfRel_019::passo(int n)
{
    lblStep->setText(livro::textoPasso(n));
    // Steps count from 1 while TextosPainel is indexed from 0. `value()` returns an empty text for
    // any index outside the list.
    pnlAguarde->setText(livro::TextosPainel.value(n - 1));
    lblStep->setVisible(true);
    pnlAguarde->setVisible(true);
    // Steps 2 (the query's rows) and 4 (the pages) show how far they are.
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(n == 2 || n == 4);
    m_ritmo.agora(0, 1, true);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfRel_019::progresso(int posicao, int total, const QString &etapa)
{
    if (!m_ritmo.agora(posicao, total))
        return;
    if (!etapa.isEmpty())
        lblStep->setText(etapa);
    // Taking max(1, total) keeps a zero total from producing a 0..0 range, which QProgressBar
    // draws as a busy indicator instead of a bar.
    ProgressBar1->setRange(0, std::max(1, total));
    ProgressBar1->setValue(posicao);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfRel_019::actImprimirExecute()
{
    // The period is returned only when the criteria check passes. On a failure, the method returns
    // here, before the window is disabled or anything is saved.
    const auto periodo = relatoriosJanelas::aceitaPeriodo(
        this, livro::verificaCriterios(fldTipoLista->currentIndex(), fldDataInicial->text(), fldDataFinal->text()),
        fldDataInicial, fldDataFinal);
    if (!periodo)
        return;
    // The signature is set on `qr` before the computation; it is a null image when no picture is
    // loaded.
    livro::defineAssinatura(qr, m_assinatura);
    const livro::Criterios criterios{periodo->inicio, periodo->fim, fldTipoLista->currentIndex()};
    // From this point, every exit goes through `restaura`, both in the catch and after the try.
    setEnabled(false);
    GravaCriterios();
    const auto restaura = [this] {
        lblStep->setVisible(false);
        pnlAguarde->setVisible(false);
        ProgressBar1->setVisible(false);
        setEnabled(true);
    };
    // The order of `adiciona` is the print order: the opening term, then the lines, then the
    // closing term.
    Documento documento;
    documento.adiciona(&qrAbertura);
    documento.adiciona(&qr);
    documento.adiciona(&qrEncerramento);
    try {
        CursorEspera cursor;
        Database *db = Database::current();
        if (!db)
            throw DbError(DbError::Kind::Other, QStringLiteral("Sem conexão com o banco de dados."));
        memDados.limpa();
        // Runs inside the try block, with the cursor object alive; its step and row callbacks
        // drive the progress line as it goes.
        const QVector<livro::Linha> linhas = livro::calcula(
            *db, criterios, [this](int n) { passo(n); },
            [this](int linha, int total) { progresso(linha, total); });
        livro::carrega(memDados, linhas);
        // Step 4 is started here by hand, for the sheet count; its bar then follows the
        // percentages sent below.
        passo(4);
        // Reset before counting, so an empty book or a failed count leaves 0, not the previous
        // run's total.
        m_totalFolhas = 0;
        livro::preencheTermo(qrAbertura, termo());
        livro::preencheTermo(qrEncerramento, termo());
        // Sheets are counted only when there are rows. The callback gives a percentage and the
        // pages counted so far; for example, 40 and 12 put the bar at 40 of 100 and the page text
        // in the step label.
        if (!linhas.isEmpty())
            m_totalFolhas = livro::contaFolhas(documento, termo(), [this](int percentual, int paginas) {
                progresso(percentual, 100, livro::textoPaginas(paginas));
            });
    } catch (const std::exception &e) {
        // The progress line is hidden and the window re-enabled before the error is shown, and the
        // rows are dropped.
        restaura();
        relatoriosJanelas::mostraErroExecucao(e);
        memDados.limpa();
        return;
    }
    restaura();
    // With no rows, an information message is shown instead of the preview.
    if (memDados.linhas() == 0) {
        Informa(MsgNenhumRegistro, QStringLiteral("Informação"));
    } else {
        // The opening term takes the main report's title just before the preview.
        qrAbertura.titulo = qr.titulo;
        Visualiza(documento);
    }
    // The rows exist only during the run and are dropped once the preview closes.
    memDados.limpa();
}

bool TfRel_019::AntesBanda(Banda &banda, const Contexto &ctx)
{
    // The base result is not used; only livro::antesBanda decides whether the band prints.
    TfForm_Rel_Modelo::AntesBanda(banda, ctx);
    return livro::antesBanda(banda, ctx);
}

void TfRel_019::AntesItem(Item &item, QString &texto, const Contexto &ctx)
{
    TfForm_Rel_Modelo::AntesItem(item, texto, ctx);
    // The main report's items get the same sheet count as the two terms.
    livro::antesItem(item, texto, ctx, m_totalFolhas);
}
