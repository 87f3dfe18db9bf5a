#pragma once

#include "platform/report/Relatorio.h"

#include <QString>

// Pieces of layout the register book and the BMPO family share.
namespace relatorios {

// A fixed text of `pixels` type in the report's font.
report::Item rotulo(const QString &nome, const QString &texto, double x, double y, double largura, int pixels,
                    bool negrito = false, report::Alinhamento alinhamento = report::Alinhamento::Esquerda);

// A detail field: the work table's `campo` printed in `pixels` type, named "qrd" + the field.
report::Item campoDetalhe(const QString &campo, double x, double largura, int pixels,
                          report::Alinhamento alinhamento = report::Alinhamento::Esquerda);

// The summary `bndAssinatura` ("ASSINATURA DO RESPONSÁVEL TÉCNICO:" and a line to sign on, 52 pixels
// high), placed before the page footer.
void adicionaAssinatura(report::Relatorio &r);

} // namespace relatorios
