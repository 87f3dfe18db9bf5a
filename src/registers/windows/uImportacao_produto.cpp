/*
 * Runs the controlled-products import once, in a small modal window with a bold title and a
 * progress bar. showEvent starts executa on the first show only, and the window accepts itself as
 * soon as executa returns. executa reads the list from the system folder and passes it to
 * ListaProdutos::importa with a callback that moves the bar. It then marks the file as read and
 * reports the count. Any Error is shown in one message.
 */
#include "registers/windows/uImportacao_produto.h"

#include "frame/Funcoes.h"
#include "frame/global.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Paths.h"
#include "platform/db/Database.h"
#include "registers/ListaProdutos.h"

#include <QLabel>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

TfImportacao_produto::TfImportacao_produto(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fImportacao_produto"));
    setWindowTitle(QStringLiteral("QUIVAREL - Versão ") + VersaoSistema);
    auto *layout = new QVBoxLayout(this);
    auto *titulo = new QLabel(QStringLiteral("Importando Lista de Produtos Controlados"), this);
    QFont fonte = titulo->font();
    fonte.setBold(true);
    fonte.setPointSize(fonte.pointSize() + 2);
    titulo->setFont(fonte);
    layout->addWidget(titulo);
    pbProgresso = new QProgressBar(this);
    pbProgresso->setObjectName(QStringLiteral("pbProgresso"));
    layout->addWidget(pbProgresso);
    resize(420, 90);
}

void TfImportacao_produto::Importa(QWidget *pai)
{
    TfImportacao_produto janela(pai);
    janela.exec();
}

void TfImportacao_produto::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_iniciado)
        return;
    m_iniciado = true;
    // The zero-delay timer lets the show finish and the window paint before executa blocks. accept
    // follows in both outcomes, because executa catches Error itself.
    QTimer::singleShot(0, this, [this] {
        executa();
        accept();
    });
}

void TfImportacao_produto::executa()
{
    try {
        Database *db = Database::current();
        if (!db)
            throw Error(QStringLiteral("O banco de dados não está aberto."));
        const QVector<ListaProdutos::ProdutoArquivo> produtos =
            ListaProdutos::le(Paths::join(Sistema.PastaSistema, ListaProdutos::ArquivoDados));
        // At least 1, so that an empty list still gives the bar a real range rather than Qt's 0..0
        // busy indicator.
        pbProgresso->setMaximum(std::max(1, int(produtos.size())));
        const int incluidos = ListaProdutos::importa(*db, produtos, Clock::now(), [this](int linha) {
            pbProgresso->setValue(linha);
            // repaint, not update: no event loop runs during the import, so a queued paint would
            // wait until the import ends.
            pbProgresso->repaint();
            // A plain pause, not an event loop: nothing else may run inside the import's transaction.
            if (PausaPorLinhaMs > 0)
                QThread::msleep(PausaPorLinhaMs);
        });
        // Reached only when reading and importing raised no Error. A failure leaves the file
        // unmarked.
        ListaProdutos::marcaLido(Sistema.PastaSistema);
        Informa(ListaProdutos::MensagemImportados(incluidos));
    } catch (const Error &e) {
        MostraErro(e.message());
    }
}
