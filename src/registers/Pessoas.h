#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class Database;

// Rules of the prescriber, client, supplier/branch and laboratory registers that do not need a
// window: delete refusals, duplicates, the month/year of birth, the branch CNPJ and the look-up of
// a prescriber on the maker's service. The windows call them and show their results.

inline const QString CategoriaMedico = QStringLiteral("MED");
inline const QString CategoriaCliente = QStringLiteral("CLI");
inline const QString CategoriaFornecedor = QStringLiteral("FOR");
inline const QString CategoriaFilial = QStringLiteral("FIL");
inline const QString CategoriaLaboratorio = QStringLiteral("LAB");

// Document type of a legal person (CNPJ) and of an identity card.
inline constexpr int TipoDocumentoCnpj = 62;
inline constexpr int TipoDocumentoIdentidade = 2;

// CNPJ boxes use MascaraCnpj (frame/Funcoes.h): a CNPJ may hold letters.
inline const QString MascaraCpfPessoa = QStringLiteral("999.999.999-99;0; ");
inline const QString MascaraCepPessoa = QStringLiteral("99.999-999;0; ");

inline const QString MsgReferenciadoVendas =
    QStringLiteral("Registro não pode ser excluído porque está sendo referenciado nas vendas");
inline const QString MsgReferenciadoOperacoes =
    QStringLiteral("Registro não pode ser excluído porque está sendo referenciado em outras operações");
inline const QString MsgPrescritorCadastrado = QStringLiteral("Prescritor(a) Já Cadastrado(a).");
inline const QString MsgMesAnoInvalido =
    QStringLiteral("Mês/Ano de nascimento está inválido. Informe no formato MM/AAAA. Ex: 12/2013");
inline const QString MsgCNPJNaoFilial = QStringLiteral("CNPJ não é de uma filial!!");
// Said when the CNPJ is typed, as on saving.
inline const QString MsgCnpjNaoFilial = MsgCNPJNaoFilial;
inline const QString SufixoInvalido = QStringLiteral(" inválido!!");
inline const QString MsgCategoriaComVendas = QStringLiteral(
    "A categoria não pode ser alterada: há Saídas por Venda para esta pessoa. Para um Fornecedor ou uma "
    "Filial a venda é de distribuidor, lançada no estoque e enviada à Anvisa pela data da saída; para as "
    "demais categorias, pela data da nota fiscal.");

// --- Delete --------------------------------------------------------------------------------------

// Whether a note names the person as partner or buyer; with `incluiPerdas`, also a loss (suppliers
// and branches are the partners of losses).
bool PessoaReferenciada(Database &db, qint64 numPessoa, bool incluiPerdas);

// --- Category ------------------------------------------------------------------------------------

// Whether changing the category of person `numPessoa` from `de` to `para` would move its sales: an
// "SPV" note names the person, and one of the two categories makes it a distributor's sale (a
// supplier or a branch, frame/TiposMovimento.h) where the other does not. Such a sale would be booked,
// locked and reported on another date and as another kind, so the change is refused while one exists.
bool CategoriaMudaVendas(Database &db, qint64 numPessoa, const QString &de, const QString &para);

// --- Prescriber ----------------------------------------------------------------------------------

// Another prescriber with the same council number, council and council state (0 when none).
qint64 MedicoDuplicado(Database &db, const QString &numDocumento, const QString &siglaConselho,
                       const QVariant &codUf, qint64 numPessoaEditada);

// The answer of the maker's prescriber look-up.
struct RespostaCRM
{
    QString nomPessoa;
    QString msgUsuario;
    QString msgErro;
};
// What the look-up asks when the council number or its state is missing, naming the council box's
// text; empty when both are given.
QString FaltaDadosConsultaCRM(const QString &numero, const QString &codUf, const QString &conselho);
// Calls getDadosCRM of the maker's second service. Throws on any failure of the call.
RespostaCRM ConsultaDadosCRM(const QString &cnpjEstabelecimento, const QString &codUf, const QString &numero);
// The text shown for an answer without a name.
QString MensagemSemCadastroCRM(const RespostaCRM &resposta);

// --- Client --------------------------------------------------------------------------------------

// The fields another person with the client's CPF/CNPJ lends: the address fields and the district.
QStringList CamposEmprestadosCliente();

struct ClienteExistente
{
    qint64 numPessoa = 0;
    QString nome;
};
// Another client with the same identity number, document type, issuer and issuer's state.
std::optional<ClienteExistente> ClienteDuplicado(Database &db, const QString &numDocumento,
                                                 const QVariant &seqTipoDocumento, const QString &siglaEmissor,
                                                 const QVariant &codUfEmissor, qint64 numPessoaEditada);
QString MensagemClienteDuplicado(const QString &nome);

// A month/year of birth as typed ("MM/AAAA"): true when it has no digits or forms a valid date.
bool MesAnoNascimentoValido(const QString &mesAno);

// --- Supplier and branch -------------------------------------------------------------------------

// A branch's CNPJ has the establishment's root (first 8 characters) and is not the establishment's
// own; other categories and an empty CNPJ always pass.
bool FilialValida(const QString &categoria, const QString &cnpj, const QString &cnpjEstabelecimento);
// The edit mask of a branch's CNPJ: the establishment's root fixed, the rest typed.
QString MascaraCnpjFilial(const QString &cnpjEstabelecimento);
// Where the caret starts in that mask: after the slash.
inline constexpr int PosicaoCursorFilial = 11;
