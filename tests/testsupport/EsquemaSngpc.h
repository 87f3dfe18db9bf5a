#pragma once

#include <QByteArray>
#include <QStringList>

// Validates an SNGPC file (movement or inventory, as its bytes) against ANVISA's schema in
// ../shared/formats/sngpc/xsd-v2.5 with libxml2; returns libxml2's messages, empty when valid.
QStringList validaEsquemaSngpc(const QByteArray &xml);
