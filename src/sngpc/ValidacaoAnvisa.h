#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

class Database;

// The rules of the validation query: which TRANSMISSAO rows are asked about and how ANVISA's answer
// (an XML fragment, or a message) is read.
namespace ValidacaoAnvisa {

inline constexpr int MaximoLinhas = 3;
// The files one answer may list: it is asked about one file, and each file listed is logged and
// may send a support message.
inline constexpr int MaximoArquivos = 100;

// The end of period after which unaccepted rows are examined: the last accepted end − 60 days, or
// `hoje` − 365 days when no row is accepted (or the query fails).
QDate dataCorte(Database &db, const QDate &hoje);
// The keys of the rows examined: unaccepted, ending after dataCorte, newest first, at most 3
// (inventory rows included). Raises DbError.
QList<qint64> linhasExaminadas(Database &db, const QDate &hoje);

// One file of the answer.
struct Arquivo
{
    QString dataTransmissao;
    QString inicio;
    QString fim;
    QString dataValidacao;
    QString mensagem; // "[NOVA_LINHA]" marks line breaks
};

// Whether the answer is the fragment (it names "codigohash"), not a message.
bool ehFragmento(const QString &resposta);
// The files of the fragment, read from its text (a DTD refused); nullopt when it cannot be parsed,
// with the reason in Portuguese in `motivo`.
std::optional<QList<Arquivo>> leFragmento(const QString &resposta, QString *motivo = nullptr);
// What the log says of a fragment that could not be read.
QString textoIlegivel(const QString &motivo);

} // namespace ValidacaoAnvisa
