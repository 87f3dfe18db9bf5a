/*
 * Builds the support SQL console: a statement editor above a read-only result grid, with two
 * buttons that both go through preparaComando before they touch the database. The editor starts
 * with the text of the remembered file. Each run overwrites that file first, so the last statement
 * tried is kept even when it fails. ExecutarSql sends the text straight to the current connection,
 * while Abrir opens it as a Query and copies each row into the QStandardItemModel as display
 * strings. Errors leave both methods and reach the guarded wrappers on the buttons.
 */
#include "support/windows/uQryAnalyzer.h"

#include "frame/Funcoes.h"
#include "frame/global.h"
#include "platform/ExceptionHandler.h"
#include "platform/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"

#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

TfQryAnalyzer::TfQryAnalyzer(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fQryAnalyzer"));
    setWindowTitle(QStringLiteral("QUIVAREL - QryAnalyzer"));
    setSizeGripEnabled(true);
    resize(800, 560);

    auto *layout = new QVBoxLayout(this);
    auto *botoes = new QHBoxLayout;
    btnExecutar = new QPushButton(QStringLiteral("Executar Sql"), this);
    btnExecutar->setObjectName(QStringLiteral("btnExecutar"));
    btnAbrir = new QPushButton(QStringLiteral("Abrir"), this);
    btnAbrir->setObjectName(QStringLiteral("btnAbrir"));
    botoes->addWidget(btnExecutar);
    botoes->addWidget(btnAbrir);
    botoes->addStretch();
    layout->addLayout(botoes);

    auto *divisor = new QSplitter(Qt::Vertical, this);
    mmSql = new QPlainTextEdit(divisor);
    mmSql->setObjectName(QStringLiteral("mmSql"));
    DBGrid1 = new QTableView(divisor);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_modelo = new QStandardItemModel(this);
    DBGrid1->setModel(m_modelo);
    divisor->addWidget(mmSql);
    divisor->addWidget(DBGrid1);
    layout->addWidget(divisor, 1);

    // A missing or unreadable file just leaves the editor empty, with no message.
    QFile arquivo(caminhoConsulta());
    if (arquivo.open(QIODevice::ReadOnly))
        mmSql->setPlainText(QString::fromUtf8(arquivo.readAll()));
    mmSql->setFocus();

    // The lambdas are wrapped by guarded, which receives whatever ExecutarSql or Abrir throws,
    // including MsgSemConexao.
    connect(btnExecutar, &QPushButton::clicked, this, guarded([this](bool) { ExecutarSql(); }));
    connect(btnAbrir, &QPushButton::clicked, this, guarded([this](bool) { Abrir(); }));
}

TfQryAnalyzer *TfQryAnalyzer::Abre(QWidget *pai, bool modal)
{
    // Outside support mode nothing is created, so callers must check for nullptr.
    if (!Sistema.ModoAdministrador)
        return nullptr;
    auto *janela = new TfQryAnalyzer(pai);
    // The window frees itself when it closes, so the returned pointer is only good while the
    // window is still open.
    janela->setAttribute(Qt::WA_DeleteOnClose);
    if (modal)
        janela->exec();
    return janela;
}

QString TfQryAnalyzer::caminhoConsulta() { return programFolder() + ArquivoConsulta; }

// The console's first steps for both buttons: the grid is emptied and the statement remembered.
// Outside support mode (the window opened some other way) nothing runs.
QString TfQryAnalyzer::preparaComando()
{
    if (!Sistema.ModoAdministrador)
        return {};
    // The grid is cleared before the caller's emptiness check, so even a blank statement empties
    // it.
    m_modelo->clear();
    const QString sql = mmSql->toPlainText();
    // QSaveFile replaces the file only on commit, so a failed write keeps the previous statement.
    // A failed open skips saving without an error.
    QSaveFile arquivo(caminhoConsulta());
    if (arquivo.open(QIODevice::WriteOnly)) {
        arquivo.write(sql.toUtf8());
        arquivo.commit();
    }
    return sql;
}

// The main connection, or the console's refusal when there is none (the database was closed by a
// restore, a repair or a failed start).
Database &TfQryAnalyzer::conexao()
{
    Database *db = Database::current();
    if (!db || !db->isOpen())
        throw Error(MsgSemConexao);
    return *db;
}

void TfQryAnalyzer::ExecutarSql()
{
    const QString sql = preparaComando();
    // Whitespace-only text runs nothing, although the file has already been overwritten with it.
    if (sql.trimmed().isEmpty())
        return;
    conexao().exec(sql);
}

void TfQryAnalyzer::Abrir()
{
    const QString sql = preparaComando();
    if (sql.trimmed().isEmpty())
        return;
    Database &db = conexao();
    Query consulta(sql);
    consulta.open(db);
    // Column headers come from fieldNames. Each row then walks fieldNames in the same order, so
    // the cells line up with their headers.
    m_modelo->setHorizontalHeaderLabels(consulta.fieldNames());
    for (int linha = 0; linha < consulta.recordCount(); ++linha) {
        QList<QStandardItem *> itens;
        for (const QString &campo : consulta.fieldNames()) {
            const QVariant valor = consulta.value(linha, campo);
            // Null values become empty cells rather than a null variant's string.
            auto *item = new QStandardItem(valor.isNull() ? QString() : valor.toString());
            itens.append(item);
        }
        m_modelo->appendRow(itens);
    }
    // Columns are sized only after every row has been added, so the widths fit the whole result.
    DBGrid1->resizeColumnsToContents();
}
