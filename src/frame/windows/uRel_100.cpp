/*
 * Builds the portrait inconsistency report without criteria. The constructor switches off the
 * column-title band, points the report at memDados with its single "erros" field, and adds one
 * growing, word-wrapped red field item to the detail band. Mostrar fills the rows, starts the
 * auto-start timer and shows the window modally.
 */
#include "frame/windows/uRel_100.h"

#include <QGroupBox>
#include <QPointer>
#include <QTimer>

using namespace report;

TfRel_100::TfRel_100(QWidget *parent) : TfForm_Rel_Modelo(parent, QStringLiteral("fRel_100"))
{
    semCriterios();
    qr.paisagem = false;
    memDados.defineCampos({QStringLiteral("erros")});
    qr.dados = &memDados;
    qr.banda(QStringLiteral("bndInfo"))->habilitada = false;
    qr.banda(QStringLiteral("bndCabecalho"))->item(QStringLiteral("qrlNomeRelatorio"))->texto = NomeRelatorioDesenhado;

    Banda *detalhe = qr.banda(QStringLiteral("bndDetalhe"));
    detalhe->altura = 19;
    Item erros;
    erros.nome = QStringLiteral("QRDBText1");
    erros.tipo = Item::Tipo::Campo;
    erros.campo = QStringLiteral("erros");
    erros.geometria = QRectF(4, 2, 704, 15);
    erros.fonte = Fonte{QStringLiteral("Courier New"), 13, false, false};
    erros.cor = Qt::red;
    erros.quebraLinha = true;
    erros.cresce = true;
    detalhe->itens.push_back(erros);
}

void TfRel_100::AdicionaErro(const QString &erro)
{
    // The callers separate the lines of one row with "\n\r".
    QString texto = erro;
    // For example "a\n\rb" becomes "a\nb", which the growing item prints as two lines of one row.
    texto.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    memDados.adiciona({texto});
}

void TfRel_100::Mostrar(QWidget *pai, const QString &titulo, const QStringList &erros)
{
    // QPointer turns null if the window is destroyed while ExibeRelatorio runs, so deleteLater is
    // called only on a window that still exists.
    QPointer<TfRel_100> janela = new TfRel_100(pai);
    for (const QString &erro : erros)
        janela->AdicionaErro(erro);
    janela->timerAutoStart->start();
    janela->ExibeRelatorio(titulo);
    if (janela)
        janela->deleteLater();
}
