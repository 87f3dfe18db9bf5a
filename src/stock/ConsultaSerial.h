#pragma once

#include "platform/net/Soap.h"

#include <QString>
#include <optional>

class Database;

// The look-up of a medicine by the serial printed on its package, offered to the establishments of
// one pharmacy chain: the serial goes to the chain's own SOAP service and its reply (bar code,
// quantity, batch) fills the sale item.
namespace serial {

// The chain's settings, in a section of their own of quivarel.ini. Nothing is built in: an empty
// CNPJ root leaves the look-up off.
inline const QString SecRedeSerial = QStringLiteral("REDE_SERIAL");
inline const QString KeyRaizCnpj = QStringLiteral("RAIZ_CNPJ");       // eight digits
inline const QString KeyEndereco = QStringLiteral("ENDERECO");        // the service's address (…/wsTolvan.asmx)
inline const QString KeyNamespace = QStringLiteral("NAMESPACE");      // its namespace, ending with "/"
inline const QString KeyTempoEspera = QStringLiteral("TEMPO_ESPERA_MS");

struct Configuracao
{
    QString raizCnpj;
    QString endereco;
    QString ns;
    int tempoEsperaMs = 15000;
};
Configuracao LeConfiguracao();

// The look-up is shown when the establishment's CNPJ starts with the chain's root.
bool Ativo(const QString &cnpjEstabelecimento, const QString &raizCnpj);

inline const QString Operacao = QStringLiteral("retornaDadosMedicamentoPeloSerial");

// The first element named `nome` (case-blind), depth first, pre-order; nullptr when none. With
// `pai` the element's parent is given too (nullptr when it is `no` itself).
const soap::Node *BuscaNoXML(const soap::Node &no, const QString &nome, const soap::Node **pai = nullptr);

// What the reply gives, or the message that ends the look-up.
struct Resposta
{
    QString mensagem;         // not empty: the look-up ended with this message
    qint64 seqProduto = 0;
    QString lote;
    int quantidade = 0;
};

// Reads a reply's body: the element "ean" and its siblings "qtde" and "lote"; the product by its bar code.
Resposta LeResposta(Database &db, const soap::Node &corpo);

// Sends the serial (digits only, as typed) and reads the reply. The call's failures become the
// look-up's message; nothing is written.
Resposta Consulta(Database &db, soap::Service &servico, const QString &serial);

} // namespace serial
