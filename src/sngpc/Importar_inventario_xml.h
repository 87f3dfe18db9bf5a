#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

class Database;

// The inventory ANVISA holds for the establishment, read from the XML file its site lets the user
// save, made the establishment's inventory: the items replace INVENTARIO, the file's date becomes
// the inventory date, an accepted inventory row goes into TRANSMISSAO and the stock ledger is
// rebuilt from the new inventory, all in one unit of work.
namespace Importar_inventario_xml {

inline const QString MsgNenhumArquivo = QStringLiteral("Nenhum arquivo selecionado!");
inline const QString MsgLeitura = QStringLiteral("Problemas de leitura no arquivo xml.");
// An element written twice where one value is read ("%1": its name).
inline const QString MsgElementoRepetido =
    QStringLiteral("o elemento %1 aparece mais de uma vez: não se sabe qual valor vale.");
inline const QString MsgFormato = QStringLiteral("Arquivo xml não está no formato correto.");
inline const QString MsgOutroCnpj = QStringLiteral("Arquivo XML selecionado não pertence ao cnpj ");
inline const QString PerguntaImportar =
    QStringLiteral("Arquivo XML carregado com SUCESSO!\n\r\n\rDeseja prosseguir com a importação ?");
inline const QString MsgIniciando = QStringLiteral("Iniciando importação...");
inline const QString MsgImportando = QStringLiteral("Importando arquivo XML...");
inline const QString MsgSucesso = QStringLiteral("Inventário importado com SUCESSO!!");
inline const QString ResultadoTransmissao = QStringLiteral("XML do Inventário Importado com Sucesso");
inline const QString TituloInconsistencias = QStringLiteral("Relatório de Inconsistências");
inline const QString RaizInventario = QStringLiteral("mensagemSNGPCInventario");
inline const QString EspacoSngpc = QStringLiteral("urn:sngpc-schema");

// One `medicamentoEntrada`, its values trimmed (a missing element reads empty).
struct Item
{
    QString registro; // registroMSMedicamento as in the file
    QString lote;
    QString quantidade;
    QString unidade; // read, not stored
};

struct Arquivo
{
    QString cnpj; // cnpjEmissor as in the file
    QString cpf;
    QString data;         // as in the file (year-month-day)
    QDate dataInventario; // `data` read as a date
    QVector<Item> itens;
    QByteArray bytes; // the file as read: the items above, and the text and MD5 the import stores
};

// The file read and checked for shape. `erro` is empty when the file is an SNGPC inventory with a
// `cabecalho` holding a `cnpjEmissor` and a valid `data` from 2000 to today; else it holds the
// message to show (a date outside those with the inventory register's message, the
// reading problem with the file's name, line and column, or the wrong shape). A DOCTYPE is refused.
struct Leitura
{
    QString erro;
    Arquivo arquivo;
};
Leitura le(const QString &caminho);
Leitura leBytes(const QByteArray &bytes, const QString &nome);

// The encoding an XML text declares in its declaration ("UTF-8" when it declares none), and the
// text decoded by it (as UTF-8 when the encoding is unknown).
QByteArray codificacaoDeclarada(QByteArrayView inicio);
QString textoDeclarado(const QByteArray &bytes);

// Empty when the file's CNPJ is the establishment's; else the message naming the establishment.
QString verificaCnpj(const Arquivo &arquivo);

// The outcome of an import: `erros` holds one entry per item that could not be stored (each may
// span lines split at "\n\r"); with any, nothing was written.
struct Resultado
{
    QStringList erros;
    int qtdErros() const { return int(erros.size()); }
};

// Imports `arquivo` (the text and MD5 of its bytes as read go into the transmission row, never
// those of the file as it may be on disk by then) as one unit of work on `db` (Database::current()). Items of one
// product and batch (case-blind) are added up. Every item is checked first: an unknown registration, a batch empty,
// beyond 20 characters or with a control character, or a quantity that is no whole number from 0 to 999999 (alone or
// added up) is listed and nothing changes. Batches are written as the ledger keeps them. Otherwise INVENTARIO holds
// exactly the file's items, the establishment's inventory date is the file's date and counts as accepted, the inventory
// row of TRANSMISSAO for that date is written accepted and the ledger is rebuilt. Any failure rolls everything back
// (globals included) and propagates.
Resultado importa(Database &db, const Arquivo &arquivo, const QDateTime &agora, const QString &ip);

} // namespace Importar_inventario_xml
