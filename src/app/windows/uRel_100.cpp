/*
 * Shows a list of error texts in a modal, read-only dialog. Each entry is split at "\n\r" into
 * lines and the lines are joined with newlines, so an entry holding several errors shows them on
 * separate rows.
 */
#include "app/windows/uRel_100.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace TfRel_100
{

// A plain list until the report frame prints it as a report.
void Mostrar(QWidget *pai, const QString &titulo, const QStringList &erros)
{
    QDialog janela(pai);
    janela.setObjectName(QStringLiteral("fRel_100"));
    janela.setWindowTitle(titulo);
    auto *layout = new QVBoxLayout(&janela);
    auto *texto = new QPlainTextEdit(&janela);
    texto->setObjectName(QStringLiteral("memDados"));
    texto->setReadOnly(true);
    QStringList linhas;
    for (const QString &erro : erros)
        linhas += erro.split(QStringLiteral("\n\r"));
    texto->setPlainText(linhas.join(QLatin1Char('\n')));
    layout->addWidget(texto);
    auto *botoes = new QDialogButtonBox(QDialogButtonBox::Close, &janela);
    botoes->button(QDialogButtonBox::Close)->setText(QStringLiteral("Fechar"));
    // The only button is Close, which emits rejected; reject() then ends exec(). The widgets are
    // children of the stack dialog and go with it.
    QObject::connect(botoes, &QDialogButtonBox::rejected, &janela, &QDialog::reject);
    layout->addWidget(botoes);
    janela.resize(760, 480);
    janela.exec();
}

} // namespace TfRel_100
