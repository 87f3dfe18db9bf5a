#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <optional>

class Database;

// What the register book and the BMPO family share of their criteria: the first failure of a check
// and the reading of a masked date. Every report window with a period could use the same.
namespace relatorios {

// The first failed check of a report's criteria: the message, how it is shown and the control that
// takes the focus (its object name).
struct FalhaCriterio
{
    enum class Caixa { Erro, Informacao };   // MostraErro, or Informa with the caption "Informação"
    QString mensagem;
    Caixa caixa = Caixa::Informacao;
    QString controle;
    bool operator==(const FalhaCriterio &) const = default;
};

// The check every report with a start and an end date makes last, worded alike in all of them.
inline const QString MsgDataFinalMenor = QStringLiteral("Data final deve ser maior que a inicial!");
inline const QString MsgDataInicialInvalida = QStringLiteral("Data Inicial Inválida");
inline const QString MsgDataFinalInvalida = QStringLiteral("Data Final Inválida");

// The period's checks of the everyday lists, in order (each an information box): the start date, the
// end date (equal dates pass), then a start later than the end. The first failure, or none.
std::optional<FalhaCriterio> verificaPeriodo(const QString &dataInicial, const QString &dataFinal);

// The date a masked "99/99/9999" edit holds; null when the text is not a valid date.
QDate dataDoTexto(const QString &texto);
// True when the text holds no digit (an untouched masked edit).
bool semDigitos(const QString &texto);

// The technical responsible of the establishment (category "RET") with the state of the document's
// issuer: the one picked in the person search (`numPessoa`), or the first one registered (0).
struct ResponsavelTecnico
{
    QString nome;
    QString documento;   // printed as the CRF
    QString uf;          // the state's name
};
std::optional<ResponsavelTecnico> responsavelTecnico(Database &db, qint64 numPessoa = 0);

// True when the bytes are a JPEG picture (read by content, whatever the file's name).
bool ehJpeg(const QByteArray &dados);
inline const QString MsgNaoJpeg = QStringLiteral("Arquivo não está no formato JPEG.");

} // namespace relatorios
