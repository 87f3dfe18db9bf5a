/*
 * Builds a report window listing the current stock of each batch, which can be previewed or
 * written to a workbook. The constructor adds a stock-only checkbox, a message label and a hidden
 * progress bar to the criteria box, puts an Excel button beside print, and declares the six fields
 * of memDados before montaRelatorio lays out the title and detail bands. Print and Excel both go
 * through executa, which locks the window, fills m_linhas and memDados in CalculaEstoque, then
 * either previews through the base class or writes the file in ExportaExcel. AntesBanda hides rows
 * without stock while the checkbox is ticked.
 */
#include "reports/windows/uRel_021.h"

#include "frame/Funcoes.h"
#include "frame/global.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/db/Database.h"
#include "platform/widgets/CursorEspera.h"
#include "reports/ItensRelatorio.h"
#include "reports/windows/JanelasRelatorio.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

using namespace report;
using relatorios::campo;
using relatorios::rotulo;

TfRel_021::TfRel_021(QWidget *parent) : TfForm_Rel_Modelo(parent, QStringLiteral("fRel_021"))
{
    auto *caixa = new QVBoxLayout(gbCriterio);
    chkEstoque = new QCheckBox(QStringLiteral("Listar somente produtos com estoque ?"), gbCriterio);
    chkEstoque->setObjectName(QStringLiteral("chkEstoque"));
    chkEstoque->setChecked(true);
    lblMensagem = new QLabel(gbCriterio);
    lblMensagem->setObjectName(QStringLiteral("lblMensagem"));
    ProgressBar1 = new QProgressBar(gbCriterio);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();
    caixa->addWidget(chkEstoque);
    caixa->addWidget(lblMensagem);
    caixa->addWidget(ProgressBar1);

    btnExportarExcel = new QPushButton(QStringLiteral("Excel"), pnlBotoes);
    btnExportarExcel->setObjectName(QStringLiteral("btnExportarExcel"));
    btnExportarExcel->setToolTip(QStringLiteral("Gerar planilha"));
    // The static_cast relies on the buttons panel having a QHBoxLayout; index 1 makes Excel the
    // second button in that row.
    static_cast<QHBoxLayout *>(pnlBotoes->layout())->insertWidget(1, btnExportarExcel);
    connect(btnExportarExcel, &QPushButton::clicked, this, [this] { btnExportarExcelClick(); });

    // CalculaEstoque appends each row as a list in this same order, so adding or moving a field
    // means changing both places.
    memDados.defineCampos({QStringLiteral("PRODUTO_DESCRICAO"), QStringLiteral("COD_BARRA"), QStringLiteral("MS"),
                           QStringLiteral("NUM_LOTE"), QStringLiteral("DAT_VALIDADE"), QStringLiteral("ESTOQUE")});
    // The report keeps a pointer to a member, so it reads memDados for as long as the window
    // exists.
    qr.dados = &memDados;
    montaRelatorio();
    lblMensagem->clear();
}

void TfRel_021::Abre(QWidget *pai)
{
    // The folder dialogs start in is the program's folder.
    QDir::setCurrent(Sistema.PastaSistema);
    relatoriosJanelas::exibe(new TfRel_021(pai), Titulo);
}

void TfRel_021::montaRelatorio()
{
    struct Coluna
    {
        const char *titulo, *campo;
        double largura;
    };
    // Each title narrower than its column, so neighbouring titles keep a blank between them.
    const Coluna colunas[] = {{"MEDICAMENTO", "PRODUTO_DESCRICAO", 270}, {"EAN", "COD_BARRA", 100},
                              {"MS", "MS", 110},          {"ESTOQUE", "ESTOQUE", 60},
                              {"LOTE", "NUM_LOTE", 90},   {"VALIDADE", "DAT_VALIDADE", 80},
                              {"FABRICAÇÃO", "", 90}};
    // Columns are placed left to right by adding widths: MEDICAMENTO 0–270, EAN 270–370, MS
    // 370–480, ESTOQUE 480–540, LOTE 540–630, VALIDADE 630–710, FABRICAÇÃO 710–800.
    Banda *info = qr.banda(QStringLiteral("bndInfo"));
    info->altura = 18;
    Banda *detalhe = qr.banda(QStringLiteral("bndDetalhe"));
    detalhe->altura = 16;
    double x = 0;
    for (const Coluna &c : colunas) {
        // Only the first column starts at x 0, because every width is positive; it is left-aligned
        // and the others are centred.
        const bool primeira = x == 0;
        const Alinhamento alinhamento = primeira ? Alinhamento::Esquerda : Alinhamento::Centro;
        info->itens.push_back(rotulo(QString(), QString::fromUtf8(c.titulo), QRectF(x, 1, c.largura, 15), true,
                                     alinhamento));
        // FABRICAÇÃO has no field, so it gets a title but no detail item and stays blank on every
        // row.
        if (*c.campo) {
            // Items are named "qrd" plus the field, as in "qrdESTOQUE", and are 4 units narrower
            // than their column so values do not touch the next one.
            detalhe->itens.push_back(campo(QStringLiteral("qrd") + QLatin1String(c.campo), QLatin1String(c.campo),
                                           QRectF(x, 1, c.largura - 4, 14), alinhamento));
            // A long name is cut with "…" rather than printed over the next columns.
            detalhe->itens.back().reticencias = true;
        }
        x += c.largura;
    }
}

void TfRel_021::mostraProgresso(int posicao, int total)
{
    // Only calls for which m_ritmo.agora returns true move the bar; the others return without
    // repainting.
    if (!m_ritmo.agora(posicao, total))
        return;
    ProgressBar1->setRange(0, total);
    ProgressBar1->setValue(posicao);
    // The bar repaints while work runs on this thread, and user input stays queued so the disabled
    // window receives no clicks.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfRel_021::actImprimirExecute() { executa(false); }

void TfRel_021::btnExportarExcelClick() { executa(true); }

void TfRel_021::executa(bool excel)
{
    lblMensagem->setText(estoqueAtual::MsgCalculando);
    const QList<QWidget *> botoes{SpeedButton1, btnExportarExcel, btnSair};
    for (QWidget *b : botoes)
        b->setEnabled(false);
    ProgressBar1->show();
    repaint();
    setEnabled(false);
    // Whatever fails, the window comes back as it was.
    struct Restaura
    {
        TfRel_021 *j;
        QList<QWidget *> botoes;
        // Runs on every way out of executa: no rows, after the export, after printing, or when an
        // exception escapes. It re-enables the window and the three buttons and hides and resets
        // the bar.
        ~Restaura()
        {
            j->setEnabled(true);
            j->lblMensagem->clear();
            j->ProgressBar1->hide();
            j->ProgressBar1->setValue(0);
            for (QWidget *b : botoes)
                b->setEnabled(true);
        }
    } restaura{this, botoes};
    if (!CalculaEstoque())
        return;
    if (excel) {
        ExportaExcel();
        return;
    }
    // The window is enabled again before the base print runs, because restaura only acts once that
    // print has returned.
    setEnabled(true);
    TfForm_Rel_Modelo::actImprimirExecute();
}

bool TfRel_021::CalculaEstoque()
{
    Database *db = Database::current();
    if (!db)
        throw Error(QStringLiteral("Sem conexão com o banco de dados."));
    // Throws Error when there is no connection, so executa leaves through restaura.
    qr.banda(QStringLiteral("bndCabecalho"))->item(QStringLiteral("qrlNomeRelatorio"))->texto = estoqueAtual::NomeRelatorio;
    memDados.limpa();
    // The text argument of the progress callback is ignored; only position and total reach the
    // bar.
    m_linhas = estoqueAtual::calcula(*db, [this](const QString &, int p, int n) { mostraProgresso(p, n); });
    // With no rows, a message is shown and false is returned, so executa neither prints nor
    // exports.
    if (m_linhas.empty()) {
        Dialogs::instance().message(Dialogs::Icon::Information, QStringLiteral("QUIVAREL"),
                                    estoqueAtual::MsgNenhumRegistro);
        return false;
    }
    // A valid expiry date becomes dd/MM/yyyy text and an invalid one an empty string, so
    // DAT_VALIDADE always holds text.
    for (const estoqueAtual::Linha &l : m_linhas)
        memDados.adiciona({l.produto_descricao, l.cod_barra, l.ms, l.num_lote,
                           l.dat_validade.isValid() ? QVariant(l.dat_validade.toString(QStringLiteral("dd/MM/yyyy")))
                                                    : QVariant(QString()),
                           l.estoque});
    ProgressBar1->setValue(0);
    return true;
}

void TfRel_021::ExportaExcel()
{
    // The suggested name starts in the current folder, which Abre set to the program folder.
    QString arquivo = Dialogs::instance().saveFileName(QString(), QDir::current().filePath(estoqueAtual::NomeSugerido),
                                                       FiltroArquivo);
    if (arquivo.isEmpty())
        return;
    arquivo = estoqueAtual::nomeArquivo(arquivo);
    chkEstoque->setEnabled(false);
    lblMensagem->setText(estoqueAtual::MsgGerando);
    // Re-enables the checkbox and empties memDados on every exit, including a failed export. The
    // export reads m_linhas, not memDados.
    struct Volta
    {
        TfRel_021 *j;
        ~Volta()
        {
            j->chkEstoque->setEnabled(true);
            j->memDados.limpa();
        }
    } volta{this};
    CursorEspera cursor;
    try {
        estoqueAtual::exporta(m_linhas, chkEstoque->isChecked(), arquivo,
                              [this](const QString &, int p, int n) { mostraProgresso(p, n); });
    } catch (const Error &e) {
        // Only Error is caught. The cursor is restored before the box, which shows
        // MsgExcelIncompativel followed by the error text; any other exception goes on to executa.
        cursor.normal();
        Dialogs::instance().message(Dialogs::Icon::Information, QStringLiteral("QUIVAREL"),
                                    estoqueAtual::MsgExcelIncompativel + QStringLiteral("\n\r\n\r") + e.message());
        return;
    }
    Dialogs::instance().openExternallyOrTell(arquivo);
    // After a successful export the file is opened or the user is told where it is, and the window
    // closes. volta and then restaura still run on the way out.
    Sair();
}

bool TfRel_021::AntesBanda(Banda &banda, const Contexto &ctx)
{
    if (!TfForm_Rel_Modelo::AntesBanda(banda, ctx))
        return false;
    // A false from the base class is kept. Then, with the checkbox ticked, a detail row whose
    // ESTOQUE is 0 or negative (say −3) is skipped, while 1 prints.
    if (banda.nome == QLatin1String("bndDetalhe") && chkEstoque->isChecked()
        && ctx.valor(QStringLiteral("ESTOQUE")).toLongLong() <= 0)
        return false;
    return true;
}
