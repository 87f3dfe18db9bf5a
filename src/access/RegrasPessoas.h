#pragma once

#include "frame/global.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class Database;

// Rules of the establishment, technical-responsible and operator registers that do not need a
// window: the windows call them and show their results.

inline const QString CategoriaEstabelecimento = QStringLiteral("EST");
inline const QString CategoriaResponsavelTecnico = QStringLiteral("RET");
inline const QString CategoriaOperador = QStringLiteral("OPE");

inline const QString MsgCpfInvalido = QStringLiteral("CPF inválido!!");
inline const QString MsgSenhasNaoConferem = QStringLiteral("Senhas não Conferem!");
inline const QString MsgSenhaObrigatoria = QStringLiteral("Informe a senha.");
inline const QString MsgSenhaDeOutroOperador =
    QStringLiteral("Somente o próprio operador ou um Responsável Técnico pode alterar este cadastro.");

inline const QString MsgCnpjInvalido = QStringLiteral("CNPJ inválido!!");
inline const QString MsgCepCurto = QStringLiteral("CEP deve conter 8 dígitos!");
inline const QString MsgUmEstabelecimento = QStringLiteral("Só é permitido o cadastro de 1 estabelecimento!");
inline const QString MsgFalhaAtualizarRemoto = QStringLiteral("Falha ao atualizar dados remoto.");
inline const QString MsgAtualizandoBanco = QStringLiteral("Atualizando Banco de Dados...");

// --- CPF typed in the technical-responsible or operator register --------------------------------

// What the register does after a valid CPF was typed.
struct AcaoCpf
{
    enum Tipo {
        Nenhuma,
        AbrirExistente,     // the CPF is another row of this register: tell and open that row
        PerguntarConversao  // the CPF is a person of the other login category: ask, then open it
    };
    Tipo tipo = Nenhuma;
    qint64 numPessoa = 0;
    QString mensagem;       // the information text or the question
};

// `categoria` is the register's own ("RET" or "OPE"); `numPessoaEditada` the row being edited
// (0 for a new one). The CPF is compared exactly.
AcaoCpf AnalisaCpfLogin(Database &db, const QString &categoria, const QString &cpf, qint64 numPessoaEditada);

inline const QString MsgSomenteResponsavelAltera = QStringLiteral(
    "Somente um Responsável Técnico pode converter em operador ou excluir o cadastro de um Responsável Técnico.");
inline const QString MsgUltimoResponsavel = QStringLiteral(
    "Este é o único Responsável Técnico cadastrado: ele não pode ser convertido em operador nem excluído.");

// Why `usuario` may not turn the technical responsible `numPessoa` into an operator or delete that
// row: only a technical responsible (support mode logs in as one) may, and never the last one, or
// the next start would hand every right to whoever registers a new one. Empty when it may.
QString RecusaMudancaResponsavel(Database &db, const TUsuario &usuario, qint64 numPessoa);

// --- Address copy --------------------------------------------------------------------------------

// Fields copied from another row of the same CPF (any category) that has an address.
QStringList CamposEnderecoCopiados();

// When another row with the same CPF and an address exists, the values to put into the edited
// record: only fields that are empty, or that still hold the value the new record started with
// (`padroes`), so nothing the user typed is overwritten. `campos`: the fields copied (names from
// the program's own lists, never from input).
QVariantMap EnderecoParaCopiar(Database &db, const QString &cpf, qint64 numPessoaEditada,
                               const QVariantMap &atuais, const QVariantMap &padroes = {},
                               const QStringList &campos = CamposEnderecoCopiados());

// --- Passwords -----------------------------------------------------------------------------------

// Whether `usuario` may change the login password of the person whose CPF is `cpfRegistro`:
// a technical responsible any, an operator only their own.
bool PodeAlterarSenha(const TUsuario &usuario, const QString &cpfRegistro);

// The DES_SENHA_OPERADOR to store when the register saves. The password fields never hold the
// stored password: an empty password (and confirmation) keeps `hashAtual` on an existing record.
// Throws Error with the message to show: passwords that differ, a new record without a password,
// or a password typed by someone who may not change it.
QString SenhaParaGravar(const QString &senha, const QString &confirmacao, const QString &hashAtual,
                        bool registroNovo, bool podeAlterar);

// --- Establishment -------------------------------------------------------------------------------

bool EstabelecimentoCadastrado(Database &db);
// The message that refuses the save (invalid CNPJ, then short CEP), or empty when it may go on.
QString ValidaGravacaoEstabelecimento(const QString &cnpj, const QString &cep);


// The values sent to the maker after the establishment is saved, in the service's order: the
// CNPJ of the reloaded establishment, then the saved row's name, address, CEP, phones, e-mail,
// municipality code, trade name and short name.
QStringList DadosEmpresaParaEnvio(const QString &cnpjEstabelecimento, const QVariantMap &registro);
// Calls setDadosEmpressa of the maker's second service with those values (an array of texts).
// Throws on any failure: no answer, an HTTP error or a SOAP fault.
void EnviaDadosEmpresa(const QStringList &dados);
