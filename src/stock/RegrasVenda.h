#pragma once

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVector>
#include <optional>

class Database;

// The rules of a sale on prescription that need no window: the header's save rules, the item's
// save rules and the look-ups they read. The window shows the failures in order and moves the focus.
namespace venda {

inline constexpr int TipoAntimicrobiano = 5;   // SEQ_TIPO_RECEITUARIO of the antimicrobial prescription
inline constexpr int UsoHumano = 1;
inline constexpr int UsoVeterinario = 2;

enum class Caixa { Erro, Informacao };

// Where the window takes the user after a failure.
enum class Alvo
{
    NomePaciente,         // patient tab, the patient's name
    CidPaciente,          // patient tab, the CID
    IdadePaciente,        // patient tab, the age
    PesquisaPrescritor,   // the prescriber search window opens
    PesquisaComprador,    // the buyer search window opens
    DataVenda,
    DataPrescricao,
    AbaComprador,
    TipoReceituario,      // the type list drops down
    TipoUso,              // the use list drops down
    QtdFornecida,
    QtdReceita,
    UnidadeMedida,        // the unit list drops down
    UsoProlongado,        // the long-use list drops down
};

struct Falha
{
    int regra = 0;
    QString mensagem;
    Caixa caixa = Caixa::Erro;
    Alvo alvo = Alvo::NomePaciente;
};

// The header as the rules read it (texts already trimmed by the caller is not required).
struct Cabecalho
{
    int tipo = 0;                   // SEQ_TIPO_RECEITUARIO
    int uso = UsoHumano;            // SEQ_TIPO_USO_PRODUTO
    qint64 prescritor = 0;          // NUM_PESSOA
    qint64 comprador = 0;           // NUM_PESSOA_CLIENTE
    QString documentoComprador;     // the buyer's displayed document ("???" without a buyer)
    QString conselhoPrescritor;     // CRM_UF_NOME of the prescriber
    QString numNf;
    QDate datNf;
    QDate datOperacao;
    QString nomePaciente;
    QVariant idadePaciente;         // null: empty
    QString unidadeIdade;
    QString sexoPaciente;
    QString cidPaciente;
};

// What the rules read from the database for the header.
struct Fatos
{
    bool cidExiste = true;            // the CID is empty or in CID10
    bool temItens = false;
    bool itemAntimicrobiano = false;  // some item's product is of class 1
    bool itemOutraClasse = false;     // some item's product is of another class
};
// Raises DbError: a failing look-up refuses the save.
Fatos LeFatos(Database &db, qint64 seqNota, const QString &cid);

struct ResultadoCabecalho
{
    QVector<Falha> falhas;        // shown in order, each in its box
    bool erroValidacao = false;   // a rule failed (rule 11 is a warning only)
    bool parar = false;           // the save ends here (a rule failed outside administrator mode)
    bool perguntaSomenteLetras = false;   // rule 15's question is to be asked
    // What the rules leave in the header (trimmed texts, patient cleared for veterinary use).
    Cabecalho registro;
};

// The header rules in their order. Outside administrator mode the first failure ends them.
ResultadoCabecalho RegrasCabecalho(const Cabecalho &cabecalho, const Fatos &fatos, bool administrador);

inline const QString MsgSomenteLetras =
    QStringLiteral("O número da notificação contém somente letras,<br><br>Deseja gravar mesmo assim ?");

// The council check: the prescriber's council does not suit the use (CRMV only for veterinary use).
bool ConselhoIncompativel(int uso, const QString &conselho);
QString MsgConselhoNaoPermitido(const QString &nome, const QString &conselho);

// ---- Items ------------------------------------------------------------------------------------

struct Item
{
    int tipo = 0;                   // the sale's prescription type
    QDate datNf;
    QDate datOperacao;
    QVariant qtdProduto;            // dispensed
    QVariant qtdReceita;            // prescribed
    QVariant unidade;               // the unit list's value
    QString usoProlongado;          // "X" unanswered, "S", "N", "Y"
};

// The long-use answer as the item grid shows it: "SIM", "NÃO", "NÃO INFORMADO", else nothing.
QString TextoUsoProlongado(const QString &codigo);

// Steps 3, 5 and 8 of the item save, in order: the first failure, or none. (The >99 question, step 4,
// is asked between steps 3 and 5 by the window: `PerguntaMaisDe99`.)
std::optional<Falha> RegrasItemAntes99(const Item &item);
bool PerguntaMaisDe99(const Item &item);
std::optional<Falha> RegrasItemDepois99(const Item &item);

inline const QString MsgMaisDe99 =
    QStringLiteral("Atenção, você informou uma quantidade maior que 99 unidades.<br><br>Está correta?");

// Step 11: another row of the same medicine in the sale with another prescribed quantity.
std::optional<Falha> OutraQuantidadeReceita(Database &db, qint64 seqNota, qint64 seqItem, int seqProduto,
                                            const QVariant &qtdReceita);

// ---- Incremental searches of the prescriber and the buyer --------------------------------------

// A row of the drop list under the prescriber's or the buyer's box.
struct PessoaAC
{
    qint64 numPessoa = 0;
    QString nome;
    QString documento;         // prescriber: the council number
    QString codSexo;           // buyer: "M", "F" or empty
    QString mesAnoNascimento;  // buyer: MMYYYY or empty
};

// The statements as run (the support trace writes them); values are always bound.
QString SqlAcPrescritor();
QString SqlAcComprador();

// Prescribers (category MED) whose name or council number begins with the text and whose council
// fits the use (CRMV for veterinary use, CRM/CRO/RMS otherwise), by name. An empty text finds nobody.
QVector<PessoaAC> BuscaAcPrescritor(Database &db, const QString &texto, int uso);
// Buyers (category CLI) whose name begins with the text, by name (an empty text lists them all).
QVector<PessoaAC> BuscaAcComprador(Database &db, const QString &texto);

// The patient of an antimicrobial sale as filled from the buyer picked: sex code ("1" male, "2" female,
// empty otherwise); age and its unit ("1" years, "2" when the computed age is 0 or less) only when the
// birth month is known.
struct PacienteComprador
{
    QString sexo;
    QVariant idade;
    QVariant unidade;
};
PacienteComprador PacienteDoComprador(const PessoaAC &comprador);

} // namespace venda
