#pragma once

#include <QString>
#include <exception>

// The application-wide exception filter: what the user is told about an error that reached the
// main loop. Typed errors are classified by their type; the texts of other errors are searched for
// the words the database engine and the conversions use.
namespace FiltroExcecao {

enum class Caixa {
    Nenhuma,    // a silent stop: the code that raised it has already told the user
    Erro,       // MostraErro
    Informacao  // Informa, caption "Informação"
};

struct Aviso
{
    Caixa caixa = Caixa::Nenhuma;
    QString texto;
};

inline const QString MsgJaCadastrado = QStringLiteral("Já Cadastrado");
inline const QString MsgDataInvalida = QStringLiteral("Data Inválida");
inline const QString MsgValorIncorreto = QStringLiteral("Valor Incorreto");
inline const QString MsgInconsistencia = QStringLiteral(
    "Atenção.\n\r\n\rForam encontradas inconsistências no banco de dados, que impedem\n\r"
    "esta operação. Para resolver o problema feche todas as telas e acesse\n\r"
    "a opção REPARAÇÃO DE DADOS do menu Ferramentas.\n\r\n\r"
    "Caso o problema persista, entre em contato através do menu\n\r"
    "FALE CONOSCO e nos envie o seu banco de dados.");
inline const QString PrefixoProblema = QStringLiteral("Ocorreu um problema no QUIVAREL.\n\r\n\r");

// Classifies by the message text alone (errors of no known type).
Aviso classificaTexto(const QString &mensagem);
// Classifies an exception: typed errors first, the message text as the fallback.
Aviso classifica(std::exception_ptr erro);

// Shows what `classifica` decided through the message boxes.
void mostra(const Aviso &aviso);
// The handler the main window installs with ExceptionHandler::setHandler.
void trata(std::exception_ptr erro);

} // namespace FiltroExcecao
