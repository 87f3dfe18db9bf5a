/*
 * Helpers shared by the report windows: showing and freeing a report window, filling and choosing
 * the therapeutic class, reporting a criteria failure or a run error, and building the
 * stock-balance criteria controls. `criaControlesBalanco` gives the widgets fixed object names,
 * which `mostraFalha` later looks up to focus the control a failed check names. A window calls
 * `padroes` to fill defaults, then `verifica`, which either shows the failure or rewrites the
 * dates normalised, before reading `inicio`, `fim` and the periodicity index.
 */
#include "reports/windows/JanelasRelatorio.h"

#include "frame/Funcoes.h"
#include "frame/uDmQuivarel.h"
#include "frame/windows/uForm_Rel_Modelo.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/report/Relatorio.h"
#include "frame/global.h"
#include "platform/Clock.h"
#include "registers/windows/uPesquisaPessoa.h"
#include "reports/Rel_004.h"
#include "reports/Rel_005.h"

#include <QComboBox>
#include <QGridLayout>
#include <QPointer>
#include <QGroupBox>
#include <QRadioButton>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

namespace relatoriosJanelas {

void exibe(TfForm_Rel_Modelo *janela, const QString &titulo)
{
    // The guard tells whether the window still exists after the modal display, so it is freed only
    // if nothing deleted it meanwhile.
    QPointer<TfForm_Rel_Modelo> viva(janela);
    janela->ExibeRelatorio(titulo);
    if (viva)
        viva->deleteLater();
}

void preencheClasses(QComboBox *combo)
{
    combo->clear();
    // Without the data module, the fallback list's position serves as each class's key.
    if (TDmQuivarel::instance())
        for (const ClasseTerapeutica &c : TDmQuivarel::instance()->memClasseTerapeutica)
            combo->addItem(c.des_tipo_classe_terapeutica, c.cod_tipo_classe_terapeutica);
    else
        for (int i = 0; i < relatorios::Classes.size(); ++i)
            combo->addItem(relatorios::Classes[i], i);
    combo->setCurrentIndex(0);
}

void escolheClasse(QComboBox *combo, int codigo)
{
    const int i = combo->findData(codigo);
    // A code not in the list selects the first row rather than leaving no row selected.
    combo->setCurrentIndex(i < 0 ? 0 : i);
}

void mostraFalha(QWidget *janela, const relatorios::FalhaCriterio &falha)
{
    if (falha.caixa == relatorios::FalhaCriterio::Caixa::Erro)
        MostraErro(falha.mensagem);
    else
        Informa(falha.mensagem, QStringLiteral("Informação"));
    // The control is looked up by object name among all the window's descendants; an empty or
    // unmatched name leaves the focus where it was.
    if (!falha.controle.isEmpty())
        if (auto *controle = janela->findChild<QWidget *>(falha.controle))
            controle->setFocus();
}

QString textoErroExecucao(const std::exception &erro)
{
    QString classe = QStringLiteral("Exception");
    QString mensagem = QString::fromUtf8(erro.what());
    if (const auto *e = dynamic_cast<const Error *>(&erro)) {
        // DbError is tested only inside the Error branch, so it is named only when it is also an
        // Error; any other exception keeps the generic name and its `what()` text.
        classe = dynamic_cast<const DbError *>(&erro) ? QStringLiteral("DbError") : QStringLiteral("Error");
        mensagem = e->message();
    } else if (const auto *r = dynamic_cast<const report::RelatorioErro *>(&erro)) {
        classe = QStringLiteral("RelatorioErro");
        mensagem = r->mensagem();
    }
    return classe + relatorios::MsgErroExecucao + mensagem;
}

void mostraErroExecucao(const std::exception &erro)
{
    Dialogs::instance().message(Dialogs::Icon::Error, QStringLiteral("QUIVAREL"), textoErroExecucao(erro));
}

std::optional<relatorios::ResponsavelTecnico> pesquisaResponsavelTecnico(QWidget *pai)
{
    TfPesquisaPessoa pesquisa(pai);
    pesquisa.Prepara(QStringLiteral("RET"), QStringLiteral("Consulta Responsável Técnico"), QStringLiteral("Nome"));
    pesquisa.lblCpfCnpj->setText(QStringLiteral("CPF"));
    pesquisa.exec();
    Database *db = Database::current();
    // A cancelled search, or the lack of a current database, gives no result.
    if (!pesquisa.Selecionou || !db)
        return std::nullopt;
    return relatorios::responsavelTecnico(*db, pesquisa.NumPessoa());
}

ControlesBalanco criaControlesBalanco(QGroupBox *criterios, QGridLayout *grade, int &linha)
{
    ControlesBalanco c;
    // Each edit puts its label in `coluna` and the field beside it on the current row; the object
    // names given are the ones failures refer to, such as "fldExercicio".
    const auto edit = [&](const char *nome, const QString &rotulo, int coluna) {
        auto *e = new QLineEdit(criterios);
        e->setObjectName(QLatin1String(nome));
        grade->addWidget(new QLabel(rotulo, criterios), linha, coluna);
        grade->addWidget(e, linha, coluna + 1);
        return e;
    };
    c.dataInicial = edit("fldDataInicial", QStringLiteral("Período:"), 0);
    c.dataFinal = edit("fldDataFinal", QStringLiteral("Até "), 2);
    // The mask's blank character is a space, so an untouched field holds slashes and spaces but no
    // digits.
    for (QLineEdit *e : {c.dataInicial, c.dataFinal})
        e->setInputMask(QStringLiteral("99/99/9999; "));
    ++linha;
    c.exercicio = edit("fldExercicio", QStringLiteral("Exercício:"), 0);
    c.exercicio->setInputMask(QStringLiteral("9999"));
    c.exercicio->setText(AnoTexto(Clock::now()));
    ++linha;
    c.periodicidade = new QGroupBox(QStringLiteral("Periodicidade"), criterios);
    c.periodicidade->setObjectName(QStringLiteral("fldPeriodicidade"));
    auto *radios = new QGridLayout(c.periodicidade);
    for (int i = 0; i < balanco::Periodicidades.size(); ++i)
        radios->addWidget(new QRadioButton(balanco::Periodicidades[i], c.periodicidade), i / 3, i % 3);
    grade->addWidget(new QLabel(QStringLiteral("Nº da Licença de Funcionamento:"), criterios), linha, 0, 1, 2);
    c.licenca = new QLineEdit(criterios);
    c.licenca->setObjectName(QStringLiteral("fldLicenca"));
    grade->addWidget(c.licenca, linha, 2, 1, 2);
    ++linha;
    return c;
}

void padroesPeriodo(QLineEdit *dataInicial, QLineEdit *dataFinal)
{
    if (relatorios::semDigitos(dataFinal->text()))
        dataFinal->setText(Clock::today().addDays(1).toString(QStringLiteral("dd/MM/yyyy")));
    if (relatorios::semDigitos(dataInicial->text()) && Estabelecimento.DatInventario.isValid())
        dataInicial->setText(Estabelecimento.DatInventario.date().toString(QStringLiteral("dd/MM/yyyy")));
}

std::optional<Periodo> aceitaPeriodo(QWidget *janela, const std::optional<relatorios::FalhaCriterio> &falha,
                                     QLineEdit *dataInicial, QLineEdit *dataFinal)
{
    if (falha) {
        mostraFalha(janela, *falha);
        return std::nullopt;
    }
    const Periodo periodo{relatorios::dataDoTexto(dataInicial->text()), relatorios::dataDoTexto(dataFinal->text())};
    // The fields are rewritten from the parsed dates, so what the user sees matches the dates the
    // report uses.
    dataInicial->setText(periodo.inicio.toString(QStringLiteral("dd/MM/yyyy")));
    dataFinal->setText(periodo.fim.toString(QStringLiteral("dd/MM/yyyy")));
    return periodo;
}

void ControlesBalanco::padroes() const
{
    if (exercicio->text().trimmed().isEmpty())
        exercicio->setText(AnoTexto(Clock::now()));
    padroesPeriodo(dataInicial, dataFinal);
}

bool ControlesBalanco::verifica(QWidget *janela, bool algumaParte, bool composto) const
{
    const auto falha = composto ? bmpo::verificaCriterios(dataInicial->text(), dataFinal->text(), exercicio->text(),
                                                      algumaParte)
                            : relatorios::verificaPeriodo(dataInicial->text(), dataFinal->text(), exercicio->text());
    // When the exercise falls below the minimum, the field is reset to the current year before the
    // message is shown.
    if (falha && falha->mensagem == balanco::MsgExercicioMinimo)
        exercicio->setText(AnoTexto(Clock::now()));
    return aceitaPeriodo(janela, falha, dataInicial, dataFinal).has_value();
}

QDate ControlesBalanco::inicio() const { return relatorios::dataDoTexto(dataInicial->text()); }
QDate ControlesBalanco::fim() const { return relatorios::dataDoTexto(dataFinal->text()); }

int indiceMarcado(const QGroupBox *grupo)
{
    const auto botoes = grupo->findChildren<QRadioButton *>(QString(), Qt::FindDirectChildrenOnly);
    // Only the group's direct radio children count, in their order as children; the result is -1
    // when none is checked.
    for (int i = 0; i < botoes.size(); ++i)
        if (botoes[i]->isChecked())
            return i;
    return -1;
}

int ControlesBalanco::indicePeriodicidade() const { return indiceMarcado(periodicidade); }

void ControlesBalanco::definePeriodicidade(int indice) const
{
    // An index outside the buttons is ignored and leaves the current choice unchanged.
    const auto botoes = periodicidade->findChildren<QRadioButton *>(QString(), Qt::FindDirectChildrenOnly);
    if (indice >= 0 && indice < botoes.size())
        botoes[indice]->setChecked(true);
}

} // namespace relatoriosJanelas
