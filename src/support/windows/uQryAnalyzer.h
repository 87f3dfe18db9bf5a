#pragma once

#include <QDialog>

class Database;
class QPlainTextEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

// The support staff's SQL console: any statement on the main connection, or a query whose rows
// show in a read-only grid. It works only in support mode (both the opener and the buttons check),
// and remembers the last statement in "_qry.sql" in PastaSistema.
class TfQryAnalyzer : public QDialog
{
    Q_OBJECT

public:
    static inline const QString ArquivoConsulta = QStringLiteral("_qry.sql");
    static inline const QString MsgSemConexao = QStringLiteral(
        "Não há conexão aberta com o banco de dados; o comando não foi executado.\n\rFeche o console e "
        "tente novamente depois que o banco de dados for aberto.");

    explicit TfQryAnalyzer(QWidget *parent = nullptr);

    // Opens a new console modally in support mode; outside it nothing opens (returns nullptr).
    // The window is freed when it closes.
    static TfQryAnalyzer *Abre(QWidget *pai, bool modal = true);
    // Full path of the remembered statement.
    static QString caminhoConsulta();

    QPlainTextEdit *mmSql = nullptr;
    QTableView *DBGrid1 = nullptr;
    QPushButton *btnExecutar = nullptr;
    QPushButton *btnAbrir = nullptr;

    // "Executar Sql": runs a statement that returns no rows. "Abrir": shows a query's rows.
    // Database errors are thrown to the caller (the buttons pass them to the exception handler);
    // with no open connection, MsgSemConexao is.
    void ExecutarSql();
    void Abrir();

private:
    QString preparaComando();
    static Database &conexao();

    QStandardItemModel *m_modelo = nullptr;
};
