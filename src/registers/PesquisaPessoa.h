#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

class Database;

// The person search that the movement windows, reports and registers use to pick a person: the
// statement for the typed name, CPF/CNPJ and identity number within a category, and the rows it
// returns. Every typed value is bound; the compared document column is one of a fixed set.

inline const QString CampoDocumentoPadrao = QStringLiteral("NUM_CPF_CNPJ");
inline const QString FiltroConselhoVeterinario = QStringLiteral("CRMV");
inline const QString FiltroConselhoHumano = QStringLiteral("CRM|CRO|RMS");

struct CriteriosPesquisaPessoa
{
    QString categoria;                          // MED, CLI, FOR, FIL, RET or empty (any)
    QString nome;                               // names that begin with it
    QString cpfCnpj;                            // compared with `campoDocumento`
    QString documento;                          // identity or council number
    QString campoDocumento = CampoDocumentoPadrao;
    QString filtroConselho;                     // "CRMV", "CRM|CRO|RMS" or empty
    bool distribuidor = false;                  // the establishment is a distributor
};

struct ConsultaPessoa
{
    QString sql;
    QVariantList valores;
};

// The document columns a caller may compare with the CPF/CNPJ box.
const QStringList &CamposDocumentoPermitidos();
// Throws Error for a `campoDocumento` that is not one of them.
ConsultaPessoa MontaPesquisaPessoa(const CriteriosPesquisaPessoa &criterios);

struct LinhaPessoa
{
    qint64 numPessoa = 0;
    QString nome;
    QString documento;       // council or issuer, ":", number (empty when either is missing)
    QString cpfCnpj;         // the value of the compared document column
};

// The rows of the search, ordered by name.
QVector<LinhaPessoa> PesquisaPessoas(Database &db, const CriteriosPesquisaPessoa &criterios);

// The first row whose name begins with `prefixo` (without regard to case or accents), or -1.
int PosicaoPorNome(const QVector<LinhaPessoa> &linhas, const QString &prefixo);
