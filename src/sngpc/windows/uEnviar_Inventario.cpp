#include "sngpc/windows/uEnviar_Inventario.h"

#include "app/CadastroModelo.h"
#include "app/Configuracao.h"
#include "app/Funcoes.h"
#include "app/Segredos.h"
#include "app/global.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/ExceptionHandler.h"
#include "platform/db/Database.h"
#include "sngpc/EnvioInventario.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTextEdit>

TfEnviar_Inventario::TfEnviar_Inventario(QWidget *pai) : Tform_modelo(pai, QStringLiteral("fEnviar_Inventario"))
{
    setTitulo(QStringLiteral("Enviar Inventário para Anvisa"));
    auto *g = new QGridLayout(pnlDados);
    cbResponsavel = new QComboBox(pnlDados);
    cbResponsavel->setObjectName(QStringLiteral("cbResponsavel"));
    fldSenha = new QLineEdit(pnlDados);
    fldSenha->setObjectName(QStringLiteral("fldSenha"));
    fldSenha->setEchoMode(QLineEdit::Password);
    fldEmail = new QLineEdit(pnlDados);
    fldEmail->setObjectName(QStringLiteral("fldEmail"));
    memMensagem = new QTextEdit(pnlDados);
    memMensagem->setObjectName(QStringLiteral("memMensagem"));
    memMensagem->setReadOnly(true);
    btnSalvarEmDisco = new QPushButton(QStringLiteral("Salvar em Disco"), pnlDados);
    btnSalvarEmDisco->setObjectName(QStringLiteral("btnSalvarEmDisco"));
    btnSalvarEmDisco->setToolTip(
        QStringLiteral("Salvar Arquivo XML em disco para envio via pelo site da Anvis como um anexo"));
    btnEnviar = new QPushButton(QStringLiteral("Enviar Via Internet"), pnlDados);
    btnEnviar->setObjectName(QStringLiteral("btnEnviar"));
    btnEnviar->setToolTip(QStringLiteral("Enviar Movimentação para a Anvisa utilizando sua conexão com a internet."));
    btnSalvarEmDisco->setEnabled(false);
    btnEnviar->setEnabled(false);
    lblSiteSngpc = new QLabel(QStringLiteral("<a href='#'>Abrir site SNGPC da Anvisa</a>"), pnlDados);
    lblSiteSngpc->setObjectName(QStringLiteral("lblSiteSngpc"));
    lblSiteSngpc->setToolTip(QStringLiteral("Clique aqui para consultar o status da transmissão anterior"));
    g->addWidget(new QLabel(QStringLiteral("Responsável Técnico:"), pnlDados), 0, 0);
    g->addWidget(cbResponsavel, 0, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Senha Anvisa:"), pnlDados), 1, 0);
    g->addWidget(fldSenha, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Email de acesso"), pnlDados), 2, 0);
    g->addWidget(fldEmail, 2, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Mensagem"), pnlDados), 3, 0);
    g->addWidget(memMensagem, 4, 0, 1, 3);
    g->addWidget(btnSalvarEmDisco, 5, 0);
    g->addWidget(btnEnviar, 5, 1);
    g->addWidget(lblSiteSngpc, 5, 2, Qt::AlignRight);
    g->setRowStretch(4, 1);
    g->setColumnStretch(1, 1);
    resize(620, 460);

    QSqlQuery q = Database::current()->exec(QStringLiteral(
        "SELECT NUM_PESSOA, NOM_PESSOA, NUM_CPF_CNPJ, DES_EMAIL FROM PESSOA WHERE COD_CATEGORIA_PESSOA = 'RET' "
        "ORDER BY NOM_PESSOA"));
    while (q.next())
        cbResponsavel->addItem(q.value(1).toString(),
                               QVariantList{q.value(0), q.value(2).toString(), q.value(3).toString()});
    cbResponsavel->setCurrentIndex(cbResponsavel->count() == 1 ? 0 : -1);
    if (cbResponsavel->count() == 1)
        cbResponsavel->setCurrentIndex(0);
    memMensagem->clear();

    connect(cbResponsavel, &QComboBox::activated, this, guarded([this](int) { cbResponsavelCloseUp(); }));
    connect(fldSenha, &QLineEdit::textChanged, this, [this] { fldSenhaKeyUp(); });
    connect(btnSalvarEmDisco, &QPushButton::clicked, this, guarded([this](bool) { btnSalvarEmDiscoClick(); }));
    connect(btnEnviar, &QPushButton::clicked, this, guarded([this](bool) { btnEnviarClick(); }));
    connect(lblSiteSngpc, &QLabel::linkActivated, this,
            [](const QString &) { Dialogs::instance().openExternally(Configuracao::siteSngpc()); });
    if (cbResponsavel->currentIndex() >= 0) {
        cbResponsavelCloseUp();
        fldSenha->setFocus();
    }
}

void TfEnviar_Inventario::Mostrar(QWidget *pai)
{
    auto *j = new TfEnviar_Inventario(pai);
    j->setAttribute(Qt::WA_DeleteOnClose);
    j->exec();
}

QString TfEnviar_Inventario::cpfResponsavel() const
{
    return cbResponsavel->currentIndex() < 0 ? QString() : cbResponsavel->currentData().toList().value(1).toString();
}

void TfEnviar_Inventario::cbResponsavelCloseUp()
{
    fldEmail->clear();
    if (cbResponsavel->currentIndex() < 0)
        return;
    fldEmail->setText(cbResponsavel->currentData().toList().value(2).toString());
    fldSenha->setFocus();
}

void TfEnviar_Inventario::fldSenhaKeyUp()
{
    const bool tem = !fldSenha->text().trimmed().isEmpty();
    btnSalvarEmDisco->setEnabled(tem);
    btnEnviar->setEnabled(tem);
}

void TfEnviar_Inventario::log(const QString &linha, const QString &cor)
{
    if (cor.isEmpty())
        memMensagem->append(linha.toHtmlEscaped());
    else
        memMensagem->append(QStringLiteral("<span style='color:%1'>%2</span>").arg(cor, linha.toHtmlEscaped()));
}

bool TfEnviar_Inventario::gerarXml(const QString &nomeArquivo)
{
    const EnvioInventario::Geracao g =
        EnvioInventario::gerarXml(*Database::current(), nomeArquivo, cpfResponsavel(), Sistema.PastaSistema,
                                  Sistema.ModoAdministrador);
    for (const QString &l : g.log)
        log(l);
    if (g.erros > 0) {
        Informa(MensagemInventario::mensagemErros(g.erros), CadastroModelo::CaptionInformacao);
        return false;
    }
    if (nomeArquivo.isEmpty())
        ArquivoXml = g.caminho;
    return g.gerado;
}

void TfEnviar_Inventario::btnSalvarEmDiscoClick()
{
    const QString nome = Dialogs::instance().saveFileName(
        QStringLiteral("Salvar arquivo XML para Envio Anvisa"),
        Sistema.PastaSistema + EnvioInventario::nomeSugerido(Clock::today()),
        QStringLiteral("Arquivo XML (*.xml);;Todos os Arquivos (*.*)"));
    if (nome.isEmpty())
        return;
    try {
        if (gerarXml(nome))
            Informa(EnvioInventario::MsgGravado, CadastroModelo::CaptionInformacao);
    } catch (const Error &e) {
        MostraErro(e.message());
    }
}

void TfEnviar_Inventario::btnEnviarClick()
{
    Informa(QStringLiteral("O envio pela internet ainda não está disponível nesta versão. Use \"Salvar em Disco\"."),
            CadastroModelo::CaptionInformacao);
}
