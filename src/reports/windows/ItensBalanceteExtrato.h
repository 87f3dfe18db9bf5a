#pragma once

#include "frame/uDmQuivarel.h"
#include "frame/windows/uForm_Rel_Modelo.h"
#include "platform/report/Relatorio.h"

#include <QComboBox>
#include <QPointer>

// Builders of the report items the stock balance and medicine statements lay out: labels, data
// fields and rules, in the designs' pixels. Every report of the room could use them.
namespace itens {

inline report::Item rotulo(const QString &nome, const QString &texto, const QRectF &geometria, bool negrito = false,
                           report::Alinhamento alinhamento = report::Alinhamento::Esquerda, int pixels = 12)
{
    report::Item i;
    i.nome = nome;
    i.texto = texto;
    i.geometria = geometria;
    i.fonte.familia = QStringLiteral("Arial");
    i.fonte.pixels = pixels;
    i.fonte.negrito = negrito;
    i.alinhamento = alinhamento;
    return i;
}

inline report::Item campo(const QString &nome, const QString &campo, const QRectF &geometria,
                          report::Alinhamento alinhamento = report::Alinhamento::Esquerda, bool quebra = false)
{
    report::Item i = rotulo(nome, QString(), geometria, false, alinhamento);
    i.tipo = report::Item::Tipo::Campo;
    i.campo = campo;
    i.quebraLinha = quebra;
    return i;
}

// A column of a statement: its title, the detail item's name and field, its width and alignment.
struct Coluna
{
    const char *titulo;
    const char *item;
    const char *campo;
    double largura;
    report::Alinhamento alinhamento;
};

// Shows a report window modally under its title and frees it once it is closed.
inline void exibe(TfForm_Rel_Modelo *janela, const QString &titulo)
{
    QPointer<TfForm_Rel_Modelo> viva(janela);
    janela->ExibeRelatorio(titulo);
    if (viva)
        viva->deleteLater();
}

// A vertical rule at `x` spanning the band.
inline report::Item regua(double x)
{
    report::Item i;
    i.tipo = report::Item::Tipo::LinhaVertical;
    i.geometria = QRectF(x, 0, 0, 0);
    return i;
}

// A horizontal line from `x` over `largura` at height `y`.
inline report::Item linha(const QString &nome, double x, double y, double largura)
{
    report::Item i;
    i.nome = nome;
    i.tipo = report::Item::Tipo::Linha;
    i.geometria = QRectF(x, y, largura, 0);
    return i;
}

// The page header's "Classe Terapêutica:" line below the house style's lines; its value item is
// `qrlClasse`.
inline void adicionaLinhaClasse(report::Relatorio &qr)
{
    report::Banda *cab = qr.banda(QStringLiteral("bndCabecalho"));
    cab->altura = 104;
    cab->itens.push_back(rotulo(QStringLiteral("QRLabelClasse"), QStringLiteral("Classe Terapêutica:"),
                                QRectF(0, 86, 130, 15), false, report::Alinhamento::Esquerda, 13));
    cab->itens.push_back(rotulo(QStringLiteral("qrlClasse"), QString(), QRectF(135, 86, 400, 15), true,
                                report::Alinhamento::Esquerda, 13));
}

// The therapeutic-class selector of the criteria: the data module's classes (0 "Todas",
// 1 "Antimicrobiano", 2 "Medicamento Controlado"), the key as item data, the first row chosen.
inline void preencheClasses(QComboBox *combo)
{
    static const QVector<ClasseTerapeutica> padrao{{0, QStringLiteral("Todas")},
                                                   {1, QStringLiteral("Antimicrobiano")},
                                                   {2, QStringLiteral("Medicamento Controlado")}};
    combo->clear();
    for (const ClasseTerapeutica &c : TDmQuivarel::instance() ? TDmQuivarel::instance()->memClasseTerapeutica : padrao)
        combo->addItem(c.des_tipo_classe_terapeutica, c.cod_tipo_classe_terapeutica);
    combo->setCurrentIndex(0);
}

// Chooses the class `codigo` in the selector.
inline void escolheClasse(QComboBox *combo, int codigo)
{
    const int i = combo->findData(codigo);
    combo->setCurrentIndex(i < 0 ? 0 : i);
}

} // namespace itens
