#pragma once

#include "platform/Errors.h"

class QSqlError;

// Database failures, typed so handlers decide by kind and not by message text.
class DbError : public Error
{
public:
    enum class Kind {
        DuplicateKey,   // unique or primary key refused the row
        ForeignKey,     // a relation refused the insert, update or delete
        NotADatabase,   // the file is not a database, or is corrupt
        Busy,           // another connection holds a lock
        ReadOnly,       // the file or its folder cannot be written
        DiskFull,       // the disk (or the user's quota) is full
        IoError,        // the disk failed to read or write
        NotFound,       // the database file does not exist
        CannotOpen,     // the file exists but could not be opened (permissions, I/O)
        Other
    };

    DbError(Kind kind, const QString &message, const QString &sql = {})
        : Error(message), m_kind(kind), m_sql(sql) {}

    Kind kind() const { return m_kind; }
    const QString &sql() const { return m_sql; }

    // Builds the typed error from a driver error (SQLite extended result codes, then the text).
    static DbError fromSqlError(const QSqlError &error, const QString &sql = {});
    // From an SQLite extended result code and its text; a refused duplicate gets a Portuguese
    // text that names "valores duplicados", a full disk, an I/O error, a read-only or damaged file a
    // Portuguese text that says what failed and what to do (SQLite's code after it).
    static DbError fromDriver(int sqliteCode, const QString &text, const QString &sql = {});
    static Kind classify(int sqliteCode, const QString &text);
    // Whether `e` is a DbError saying the file is damaged (NotADatabase).
    static bool damaged(const std::exception &e);

    static inline const QString MsgDiscoCheio = QStringLiteral(
        "Não foi possível gravar no banco de dados: não há espaço livre suficiente no disco. A operação foi "
        "desfeita e nada foi gravado.\n\rLibere espaço no disco (apague arquivos desnecessários ou cópias de "
        "segurança antigas da pasta bkp) e tente novamente.");
    static inline const QString MsgErroDisco = QStringLiteral(
        "Erro de leitura ou gravação no disco ao acessar o banco de dados; a operação não foi concluída.\n\r"
        "Verifique o disco e tente novamente. Se o problema persistir, feche o QUIVAREL, faça uma cópia de "
        "segurança e entre em contato com o suporte.");
    static inline const QString MsgDanificado = QStringLiteral(
        "O arquivo está danificado ou não é um banco de dados do QUIVAREL.");
    static inline const QString MsgSomenteLeitura = QStringLiteral(
        "O banco de dados está somente para leitura: nada pode ser gravado nele.\n\rVerifique se o usuário "
        "tem permissão de gravação no banco de dados, nos arquivos ao lado dele e na pasta do QUIVAREL.");

private:
    Kind m_kind;
    QString m_sql;
};
