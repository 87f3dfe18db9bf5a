/*
 * Provides the shared base for person registers, whose search is ordered by name. It can build an
 * address block onto the edit grid and switch labels between required and optional. Names and
 * documents typed in the search can seed one new record. Deletion is refused with the configured
 * message while the person is referenced; with no message, the base deletion runs without that
 * check.
 */
#include "registers/windows/uCad_PessoaCadastro.h"

#include "frame/Funcoes.h"
#include "frame/global.h"
#include "frame/windows/CampoMunicipio.h"
#include "frame/windows/EditoresCadastro.h"
#include "platform/ExceptionHandler.h"
#include "platform/db/Dataset.h"
#include "platform/widgets/FieldBinder.h"
#include "registers/Pessoas.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfCad_PessoaCadastro::TfCad_PessoaCadastro(QWidget *parent, const QString &objectName, const QString &msgExclusao,
                                           bool incluiPerdas)
    : TfCad_Modelo(parent, objectName), m_msgExclusao(msgExclusao), m_incluiPerdas(incluiPerdas)
{
    OrdemPesquisa = QStringLiteral("NOM_PESSOA");
}

void TfCad_PessoaCadastro::criaEndereco(const OpcoesEndereco &o)
{
    fldLogradouro = campoTexto(QStringLiteral("fldLogradouro"), QStringLiteral("DES_LOGRADOURO"), 200);
    fldNumero = campoTexto(QStringLiteral("fldNumero"), QStringLiteral("DES_NUMERO"), 10);
    fldComplemento = campoTexto(QStringLiteral("fldComplemento"), QStringLiteral("DES_COMPLEMENTO"), 10);
    // The neighbourhood and P.O. box editors exist only on request. The layout below tests the
    // pointers, so the same flags decide both creation and placement.
    if (o.bairro)
        fldBairro = campoTexto(QStringLiteral("fldBairro"), QStringLiteral("DES_BAIRRO"), 60);
    fldCep = campoTexto(QStringLiteral("fldCep"), QStringLiteral("NUM_CEP"), 0, MascaraCepPessoa);
    if (o.caixaPostal)
        fldCaixaPostal = campoTexto(QStringLiteral("fldCaixaPostal"), QStringLiteral("NUM_CAIXA_POSTAL"), 9);
    fldFone = campoTexto(QStringLiteral("fldFone"), QStringLiteral("NUM_FONE"), 20);
    fldFax = campoTexto(QStringLiteral("fldFax"), QStringLiteral("NUM_FAX"), 20);
    fldEmail = campoTexto(QStringLiteral("fldEmail"), QStringLiteral("DES_EMAIL"), 200);
    DigitaMinusculas(fldEmail);
    // The city editor gets the widget that focus moves to after it.
    municipio = new CampoMunicipio(binder(), abaEdicao, o.proximo);

    linha({QStringLiteral("Logradouro (Rua, Avenida, etc)"), fldLogradouro, o.obrigatorio});
    linha({QStringLiteral("Número"), fldNumero, o.obrigatorio}, {QStringLiteral("Complemento"), fldComplemento});
    if (fldBairro)
        linha({QStringLiteral("Bairro/Setor/Vila"), fldBairro});
    if (fldCaixaPostal)
        linha({QStringLiteral("Cep"), fldCep}, {QStringLiteral("Caixa Postal"), fldCaixaPostal});
    else
        linha({QStringLiteral("Cep"), fldCep});
    // The city editor places itself on a fresh grid row and takes the same required flag as the
    // other address fields.
    municipio->adicionaNaGrade(gradeEdicao(), novaLinha(), o.obrigatorio);
    linha({QStringLiteral("Telefone"), fldFone, o.obrigatorio}, {QStringLiteral("Fax"), fldFax});
    linha({QStringLiteral("E-mail"), fldEmail});
}

void TfCad_PessoaCadastro::defineObrigatorio(QLabel *rotulo, QWidget *campo, bool obrigatorio)
{
    // Required labels are handled by MarcaObrigatorio.
    if (obrigatorio) {
        MarcaObrigatorio(rotulo, campo);
        return;
    }
    // An optional label gets the default palette and its buddy back, so a label marked as required
    // earlier can be set back.
    rotulo->setPalette(QPalette());
    rotulo->setBuddy(campo);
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

qint64 TfCad_PessoaCadastro::chaveAtual() const
{
    // Returns 0 instead of reading a field from a closed query.
    return qryEdicao->isOpen() ? qryEdicao->fieldByName(QStringLiteral("NUM_PESSOA")).toLongLong() : 0;
}

void TfCad_PessoaCadastro::actExcluirExecute()
{
    // Notes (and losses) keep their partner: the row is not deleted while any names it.
    if (!m_msgExclusao.isEmpty() && qryEdicao->isOpen() && !qryEdicao->isEmpty()
        && PessoaReferenciada(qryEdicao->database(), chaveAtual(), m_incluiPerdas)) {
        // Shows the message given to the constructor and keeps the row.
        Informa(m_msgExclusao, QStringLiteral("Informação"));
        return;
    }
    TfCad_Modelo::actExcluirExecute();
}
