#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

class Database;

// The states of a TRANSMISSAO row, in one place for everything that reads or writes them: the
// transmission window (builds a period's file), the sending (sent or refused at sending), the
// validation query (awaiting, accepted, rejected), the inventory sending and imports (the inventory
// row) and the movement date rules of the register windows.
//
//   built                XML_TRANSMITIDO set; DES_RESULTADO_TRANSMISSAO and SIT_ACEITO empty
//   refused at sending   as built, DES_ERROS = PrefixoRecusaEnvio + ANVISA's answer
//   sent                 DES_RESULTADO_TRANSMISSAO holds ANVISA's answer with " sucesso";
//                        DAT_TRANSMISSAO, DAT_RECEBIMENTO, DES_HASH set; DES_ERROS empty
//   awaiting validation  SIT_VALIDADO "N", SIT_ACEITO "N", DAT_VALIDACAO empty,
//                        DES_ERROS = MsgAguardandoValidacao
//   accepted             SIT_VALIDADO "S", SIT_ACEITO "S", DAT_VALIDACAO set, DES_ERROS empty
//   rejected             SIT_VALIDADO "S", SIT_ACEITO "N", DAT_VALIDACAO set, DES_ERROS = ANVISA's text
//   inventory            TIP_TRANSMISSAO "I" (start = end = the inventory date), any of the above
//
// A row ANVISA accepted is final: its file is never rebuilt nor sent again.
namespace EstadoTransmissao {

inline const QString TipoMovimento = QStringLiteral("M");
inline const QString TipoInventario = QStringLiteral("I");
// The transmitting CPF's place in a built file; the sending replaces it.
inline const QString MarcadorCpf = QStringLiteral("%NUM_CPF_CNPJ%");
inline const QString PrefixoRecusaEnvio = QStringLiteral("Mensagem da ANVISA:\n\r");
inline const QString MsgAguardandoValidacao = QStringLiteral("Aguardando validação na ANVISA.");

// One row as the rules see it (null dates and empty texts where the column is empty).
struct Linha
{
    qint64 seq = 0;
    QDate inicio;
    QDate fim;
    QString tipo = TipoMovimento;
    QString xml;
    QString resultado;         // DES_RESULTADO_TRANSMISSAO
    QString hash;              // DES_HASH
    QDateTime transmissao;     // DAT_TRANSMISSAO
    QDateTime recebimento;     // DAT_RECEBIMENTO
    QDateTime validacao;       // DAT_VALIDACAO
    QString sitValidado;
    QString sitAceito;
    QString erros;             // DES_ERROS
};

enum class Estado {
    SemXml,               // a row whose file was not built yet
    Gerado,
    RecusadoNoEnvio,
    Enviado,
    AguardandoValidacao,
    Aceito,
    Rejeitado,
};

Estado estadoDe(const Linha &linha);
inline bool ehInventario(const Linha &l) { return l.tipo == TipoInventario; }
// ANVISA accepted the file: nothing about the row may change any more.
inline bool aceita(const Linha &l) { return l.sitAceito == u"S"; }
// The file reached ANVISA (a result recorded, by the sending or pasted by the user).
inline bool transmitida(const Linha &l) { return !l.resultado.trimmed().isEmpty(); }

// The transitions the sending and the validation query write (the other columns keep their values).
void aplicaRecusaEnvio(Linha &linha, const QString &respostaAnvisa);
void aplicaEnvio(Linha &linha, const QString &respostaAnvisa, const QString &hash, const QDateTime &momento,
                 const QDateTime &recebimento);
void aplicaAguardandoValidacao(Linha &linha);
void aplicaValidacao(Linha &linha, bool aceito, const QDateTime &data, const QString &mensagemAnvisa);

// Reading and writing rows. Raise DbError.
std::optional<Linha> le(Database &db, qint64 seq);
// Writes the state columns of an existing row (XML, result, hash, dates, flags, errors). Refuses
// (Error) to change a row that is already accepted in the database.
void gravaEstado(Database &db, const Linha &linha);

} // namespace EstadoTransmissao
