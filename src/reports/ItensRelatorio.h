#pragma once

#include "platform/report/Relatorio.h"

#include <QString>

// The builders of the items every report lays out, in the designs' pixels: labels, data fields,
// rules and the bands they share.
namespace relatorios {

// A fixed text in Arial, `pixels` high type, in `geometria`.
report::Item rotulo(const QString &nome, const QString &texto, const QRectF &geometria, bool negrito = false,
                    report::Alinhamento alinhamento = report::Alinhamento::Esquerda, int pixels = 12);
// A fixed text of `pixels` type in the report's own font, as high as its type and a margin.
report::Item rotulo(const QString &nome, const QString &texto, double x, double y, double largura, int pixels,
                    bool negrito = false, report::Alinhamento alinhamento = report::Alinhamento::Esquerda);

// A field of the work table in Arial, 12 pixels high type.
report::Item campo(const QString &nome, const QString &campo, const QRectF &geometria,
                   report::Alinhamento alinhamento = report::Alinhamento::Esquerda, bool quebra = false);
// A detail field: the work table's `campo` printed in `pixels` type, named "qrd" + the field.
report::Item campoDetalhe(const QString &campo, double x, double largura, int pixels,
                          report::Alinhamento alinhamento = report::Alinhamento::Esquerda);

// A column of a statement: its title, the detail item's name and field, its width and alignment.
struct Coluna
{
    const char *titulo;
    const char *item;
    const char *campo;
    double largura;
    report::Alinhamento alinhamento;
};

// A vertical rule at `x` spanning the band.
report::Item regua(double x);
// A horizontal line from `x` over `largura` at height `y`.
report::Item linha(const QString &nome, double x, double y, double largura);
// A box drawn around `geometria`.
report::Item caixa(const QString &nome, const QRectF &geometria);

// The page header's "Classe Terapêutica:" line below the house style's lines; its value item is
// `qrlClasse`.
void adicionaLinhaClasse(report::Relatorio &qr);

// The summary `bndAssinatura` ("ASSINATURA DO RESPONSÁVEL TÉCNICO:" and a line to sign on, 52 pixels
// high), placed before the page footer.
void adicionaAssinatura(report::Relatorio &r);

} // namespace relatorios
