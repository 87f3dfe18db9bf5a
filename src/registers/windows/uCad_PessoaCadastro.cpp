#include "registers/windows/uCad_PessoaCadastro.h"

#include "app/Funcoes.h"
#include "app/global.h"
#include "app/windows/CampoMunicipio.h"
#include "app/windows/EditoresCadastro.h"
#include "platform/ExceptionHandler.h"
#include "platform/db/Dataset.h"
#include "platform/widgets/FieldBinder.h"
#include "registers/Pessoas.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfCad_PessoaCadastro::TfCad_PessoaCadastro(QWidget *parent, const QString &objectName, const QString &msgExclusao,
                                           bool incluiPerdas)
    : TfCad_Modelo(parent, objectName), m_msgExclusao(msgExclusao), m_incluiPerdas(incluiPerdas)
{
    OrdemPesquisa = QStringLiteral("NOM_PESSOA");
}

void TfCad_PessoaCadastro::abreCadastro(TfCad_PessoaCadastro *janela, bool forcado, const QString &titulo,
                                        const QString &lista, const QString &foco)
{
    janela->NovoAoMostrar = forcado;
    janela->FecharAoGravar = forcado;
    janela->Abrir(titulo, QStringLiteral("PESSOA"), QStringLiteral("NUM_PESSOA"), lista, forcado, foco);
}

int TfCad_PessoaCadastro::criaEndereco(QGridLayout *g, int l, const OpcoesEndereco &o)
{
    fldLogradouro = campoTexto(QStringLiteral("fldLogradouro"), QStringLiteral("DES_LOGRADOURO"), 200);
    fldNumero = campoTexto(QStringLiteral("fldNumero"), QStringLiteral("DES_NUMERO"), 10);
    fldComplemento = campoTexto(QStringLiteral("fldComplemento"), QStringLiteral("DES_COMPLEMENTO"), 10);
    if (o.bairro)
        fldBairro = campoTexto(QStringLiteral("fldBairro"), QStringLiteral("DES_BAIRRO"), 60);
    fldCep = campoTexto(QStringLiteral("fldCep"), QStringLiteral("NUM_CEP"), 0, MascaraCepPessoa);
    if (o.caixaPostal)
        fldCaixaPostal = campoTexto(QStringLiteral("fldCaixaPostal"), QStringLiteral("NUM_CAIXA_POSTAL"), 9);
    fldFone = campoTexto(QStringLiteral("fldFone"), QStringLiteral("NUM_FONE"), 20);
    fldFax = campoTexto(QStringLiteral("fldFax"), QStringLiteral("NUM_FAX"), 20);
    fldEmail = campoTexto(QStringLiteral("fldEmail"), QStringLiteral("DES_EMAIL"), 200);
    DigitaMinusculas(fldEmail);
    municipio = new CampoMunicipio(binder(), abaEdicao, o.proximo);

    g->addWidget(rotulo(QStringLiteral("Logradouro (Rua, Avenida, etc)"), fldLogradouro, o.obrigatorio), l, 0);
    g->addWidget(fldLogradouro, l++, 1, 1, 3);
    g->addWidget(rotulo(QStringLiteral("Número"), fldNumero, o.obrigatorio), l, 0);
    g->addWidget(fldNumero, l, 1);
    g->addWidget(rotulo(QStringLiteral("Complemento"), fldComplemento), l, 2);
    g->addWidget(fldComplemento, l++, 3);
    if (fldBairro) {
        g->addWidget(rotulo(QStringLiteral("Bairro/Setor/Vila"), fldBairro), l, 0);
        g->addWidget(fldBairro, l++, 1, 1, 3);
    }
    g->addWidget(rotulo(QStringLiteral("Cep"), fldCep), l, 0);
    g->addWidget(fldCep, l, 1);
    if (fldCaixaPostal) {
        g->addWidget(rotulo(QStringLiteral("Caixa Postal"), fldCaixaPostal), l, 2);
        g->addWidget(fldCaixaPostal, l, 3);
    }
    ++l;
    if (o.obrigatorio) {
        MarcaObrigatorio(municipio->lblUf, municipio->fldCodMunicipio);
        MarcaObrigatorio(municipio->lblMunicipio, municipio->fldCodMunicipio);
    }
    g->addWidget(municipio->lblUf, l, 0);
    g->addWidget(municipio->fldUf, l, 1);
    g->addWidget(municipio->lblMunicipio, l, 2);
    g->addWidget(municipio->fldMunicipio, l, 3);
    g->addWidget(municipio->btnPesquisarMunicipio, l++, 4);
    g->addWidget(rotulo(QStringLiteral("Telefone"), fldFone, o.obrigatorio), l, 0);
    g->addWidget(fldFone, l, 1);
    g->addWidget(rotulo(QStringLiteral("Fax"), fldFax), l, 2);
    g->addWidget(fldFax, l++, 3);
    g->addWidget(rotulo(QStringLiteral("E-mail"), fldEmail), l, 0);
    g->addWidget(fldEmail, l++, 1, 1, 3);
    return l;
}

QLabel *TfCad_PessoaCadastro::rotulo(const QString &texto, QWidget *campo, bool obrigatorio)
{
    return RotuloCampo(abaEdicao, texto, campo, obrigatorio);
}

void TfCad_PessoaCadastro::defineObrigatorio(QLabel *rotulo, QWidget *campo, bool obrigatorio)
{
    if (obrigatorio) {
        MarcaObrigatorio(rotulo, campo);
        return;
    }
    rotulo->setPalette(QPalette());
    rotulo->setBuddy(campo);
}

QComboBox *TfCad_PessoaCadastro::lookup(const QString &nome, const QString &campo, const QString &sql,
                                        const QString &chave, const QString &lista)
{
    auto *c = new QComboBox(abaEdicao);
    c->setObjectName(nome);
    binder()->bindLookup(c, campo, FieldBinder::Lookup{nome, sql, chave, lista, 15});
    return c;
}

QLineEdit *TfCad_PessoaCadastro::criterio(const QString &nome, const QString &texto, int x, int largura,
                                          const QString &mascara)
{
    auto *l = new QLabel(texto, pnlPesquisa);
    auto *e = new QLineEdit(pnlPesquisa);
    e->setObjectName(nome);
    if (!mascara.isEmpty())
        e->setInputMask(translateEditMask(mascara).inputMask);
    l->setBuddy(e);
    // Below the panel's heading, the box whole inside the panel.
    pnlPesquisa->setFixedHeight(62);
    l->setGeometry(x, 18, largura, 16);
    e->setGeometry(x, 35, largura, 22);
    return e;
}

void TfCad_PessoaCadastro::aplicaDadosPesquisa(bool comCpfCnpj)
{
    if (!qryEdicao->isEditing())
        return;
    if (!PesquisaNome.isEmpty())
        qryEdicao->setFieldValue(QStringLiteral("NOM_PESSOA"), PesquisaNome);
    if (comCpfCnpj && !PesquisaCpfCnpj.isEmpty())
        qryEdicao->setFieldValue(QStringLiteral("NUM_CPF_CNPJ"), PesquisaCpfCnpj);
    // Used once: a later "Novo" starts empty.
    PesquisaNome.clear();
    PesquisaCpfCnpj.clear();
}

bool TfCad_PessoaCadastro::saidaDoUsuario(QEvent *event)
{
    if (event->type() != QEvent::FocusOut)
        return false;
    const auto razao = static_cast<QFocusEvent *>(event)->reason();
    return razao == Qt::TabFocusReason || razao == Qt::BacktabFocusReason || razao == Qt::MouseFocusReason;
}

qint64 TfCad_PessoaCadastro::chaveAtual() const
{
    return qryEdicao->isOpen() ? qryEdicao->fieldByName(QStringLiteral("NUM_PESSOA")).toLongLong() : 0;
}

void TfCad_PessoaCadastro::actExcluirExecute()
{
    // Notes (and losses) keep their partner: the row is not deleted while any names it.
    if (!m_msgExclusao.isEmpty() && qryEdicao->isOpen() && !qryEdicao->isEmpty()
        && PessoaReferenciada(qryEdicao->database(), chaveAtual(), m_incluiPerdas)) {
        Informa(m_msgExclusao, QStringLiteral("Informação"));
        return;
    }
    TfCad_Modelo::actExcluirExecute();
}
