#include "testsupport/EsquemaSngpc.h"

#include "sngpc/ValidacaoEsquema.h"

QStringList validaEsquemaSngpc(const QByteArray &xml)
{
    // The schema as ANVISA publishes it, not the program's own copy.
    return ValidacaoEsquema::erros(xml, QStringLiteral(QUIVAREL_SHARED_DIR "/formats/sngpc/xsd-v2.5"));
}
