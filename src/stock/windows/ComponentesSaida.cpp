/*
 * Builds and drives the widgets that the exit and loss windows share: the bold establishment band,
 * the period list, the list of medicine units, the quantity and unit checks, a company search, and
 * the handing of a sale to the window of its own kind. preencheUnidades fills the unit list and
 * stores each unit's code as item data. mostraUnidade selects by that code, and unidadeEscolhida
 * and exigeUnidade read it back, so the list must be filled before those calls. Each check that
 * refuses moves the focus to the field and returns false, and the caller stops its save.
 */
#include "stock/windows/ComponentesSaida.h"

#include "frame/Funcoes.h"
#include "platform/db/Database.h"
#include "registers/windows/uPesquisaPessoa.h"
#include "stock/RegrasSaida.h"
#include "stock/windows/uCad_Saida.h"
#include "stock/windows/uCad_Saida_Venda.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>

namespace saida {

QLabel *faixaEstabelecimento(QWidget *pai)
{
    auto *l = new QLabel(pai);
    l->setObjectName(QStringLiteral("lblNomeEstabelecimento"));
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

QComboBox *criaUltimos(QWidget *pai, const QString &nome)
{
    auto *ultimos = new QComboBox(pai);
    ultimos->setObjectName(nome);
    ultimos->addItems({QStringLiteral("Todos"), QStringLiteral("10 dias"), QStringLiteral("20 dias"),
                       QStringLiteral("30 dias"), QStringLiteral("60 dias"), QStringLiteral("90 dias"),
                       QStringLiteral("120 dias"), QStringLiteral("150 dias"), QStringLiteral("180 dias"),
                       QStringLiteral("365 dias")});
    // Index 3 is "30 dias" in the list above, so reordering the list changes the default period.
    ultimos->setCurrentIndex(3);
    return ultimos;
}

void preencheUnidades(QComboBox *lista)
{
    lista->clear();
    QSqlQuery q = Database::current()->exec(QStringLiteral(
        "SELECT COD_UNIDADE_MEDIDA, DES_UNIDADE_MEDIDA FROM UNIDADE_MEDIDA WHERE TIP_UNIDADE_MEDIDA = 'M' "
        "ORDER BY DES_UNIDADE_MEDIDA"));
    while (q.next())
        lista->addItem(q.value(1).toString(), q.value(0).toInt());
    // No unit is selected after filling, so unidadeEscolhida reads 0 until the user picks one or
    // mostraUnidade selects one.
    lista->setCurrentIndex(-1);
}

void mostraUnidade(QComboBox *lista, const QVariant &codigo, bool travaQuandoDefinida)
{
    const int cod = codigo.toInt();
    // findData gives -1 when the code is not in the list, which leaves no selection, as a code of
    // 0 or a null value does (toInt gives 0).
    lista->setCurrentIndex(cod > 0 ? lista->findData(cod) : -1);
    // For example, code 5 with travaQuandoDefinida disables the list, while code 0 keeps it open
    // for a choice.
    lista->setEnabled(!(travaQuandoDefinida && cod > 0));
}

int unidadeEscolhida(const QComboBox *lista)
{
    return lista->currentIndex() < 0 ? 0 : lista->currentData().toInt();
}

bool aceitaQuantidade(int quantidade, QWidget *campo)
{
    switch (avaliaQuantidade(quantidade)) {
    case Quantidade::Zero:
        Informa(MsgInformeQuantidade);
        campo->setFocus();
        return false;
    case Quantidade::Confirmar:
        // Only answer 1, the first button, accepts the high quantity. Any other answer sends the
        // user back to the field.
        if (ExibeMensagem(MsgQuantidadeAlta, QStringLiteral("Alerta"), 570, 120, QStringLiteral("Sim, está correta!"),
                          QStringLiteral("Não, quero corrigir"), QString())
            != 1) {
            campo->setFocus();
            return false;
        }
        return true;
    case Quantidade::Aceita:
        return true;
    }
    // Reached only when avaliaQuantidade returns a value none of the cases above handles.
    return true;
}

bool exigeUnidade(QComboBox *lista)
{
    if (unidadeEscolhida(lista) > 0)
        return true;
    MostraErro(MsgInformeUnidade);
    lista->setFocus();
    // A hidden list gets the focus but is not dropped down.
    if (lista->isVisible())
        lista->showPopup();
    return false;
}

qint64 pesquisaPessoaJuridica(QWidget *pai, const QString &categoria, const QString &titulo)
{
    TfPesquisaPessoa pesquisa(pai);
    pesquisa.Prepara(categoria, titulo, QStringLiteral("Razão Social"));
    pesquisa.lblCpfCnpj->setText(QStringLiteral("CNPJ"));
    pesquisa.DefineMascaraCpfCnpj(QStringLiteral("99.999.999/9999-99;0; "));
    pesquisa.EscondeIdentidade();
    pesquisa.exec();
    return pesquisa.Selecionou ? pesquisa.NumPessoa() : 0;
}

bool entregaVendaAoSeuTipo(TfCad_Modelo *janela, const MovementNoteController &nota, bool alterar)
{
    const movement::Kind *tipo = nota.savedKind();
    const movement::Kind *vendaDistribuidor = &movement::kDistributorSale;
    // Kinds are compared by address. Nothing is handed over for an unsaved note, for a saved kind
    // equal to this window's, or when neither kind is the distributor's sale. Only moves to or
    // from the distributor's sale are redirected.
    if (nota.noteKey() <= 0 || tipo == &nota.kind() || (tipo != vendaDistribuidor && &nota.kind() != vendaDistribuidor))
        return false;
    // The cast gives both branches one type for the conditional. When Abre returns null, the list
    // switch still happens and true is still returned.
    TfCad_Modelo *propria = tipo == vendaDistribuidor
                                ? static_cast<TfCad_Modelo *>(TfCad_Saida_Venda_Distribuidor::Abre(nullptr))
                                : TfCad_Saida_Venda::Abre(nullptr);
    const QVariant chave(nota.noteKey());
    // This window goes back to its list before the other window shows the note.
    janela->MudaAba(janela->abaPesquisa);
    if (propria && alterar)
        propria->EditarRegistro(chave);
    else if (propria)
        propria->MostraRegistro(chave);
    return true;
}

} // namespace saida
