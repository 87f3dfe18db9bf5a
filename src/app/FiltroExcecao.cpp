/*
 * Turns any caught exception into an Aviso, a kind of box plus its text, and shows it. classifica
 * rethrows the exception to match it by type. Database errors are sorted by kind, and other
 * messages by words found in their text. trata chains the classification and the display.
 */
#include "app/FiltroExcecao.h"

#include "frame/Funcoes.h"
#include "platform/Errors.h"
#include "platform/db/DbError.h"

#include <stdexcept>

namespace FiltroExcecao {

namespace {
Aviso erro(const QString &texto) { return {Caixa::Erro, texto}; }
Aviso problema(const QString &mensagem) { return {Caixa::Informacao, PrefixoProblema + mensagem}; }
} // namespace

Aviso classificaTexto(const QString &mensagem)
{
    // The text is lowercased and matched with a leading space, so a word at the very start of the
    // message does not count. The first match wins: "valor duplicado na data ..." becomes
    // MsgJaCadastrado.
    const QString m = mensagem.toLower();
    if (m.contains(QStringLiteral(" duplicate")) || m.contains(QStringLiteral(" duplicado ")))
        return erro(MsgJaCadastrado);
    if (m.contains(QStringLiteral("is not a valid date")) || m.contains(QStringLiteral(" data ")))
        return erro(MsgDataInvalida);
    if (m.contains(QStringLiteral(" provedor")) || m.contains(QStringLiteral(" fail"))
        || m.contains(QStringLiteral(" corrompido")) || m.contains(QStringLiteral(" corrupt ")))
        return erro(MsgInconsistencia);
    // Anything unrecognised is shown as information, after PrefixoProblema.
    return problema(mensagem);
}

Aviso classifica(std::exception_ptr excecao)
{
    try {
        std::rethrow_exception(excecao);
    } catch (const Abort &) {
        // Abort yields a default-built Aviso instead of a message.
        return {};
    } catch (const DbError &e) {
        switch (e.kind()) {
        case DbError::Kind::DuplicateKey:
            return erro(MsgJaCadastrado);
        case DbError::Kind::NotADatabase:
            return erro(MsgInconsistencia);
        case DbError::Kind::DiskFull:
        case DbError::Kind::IoError:
        case DbError::Kind::ReadOnly:
            // Already in the user's words: what failed and what to do.
            return erro(e.message());
        // Other database kinds fall back to the wording of their message.
        default:
            return classificaTexto(e.message());
        }
    } catch (const Error &e) {
        // Our own errors carry the Portuguese text meant for the user.
        return problema(e.message());
    } catch (const std::invalid_argument &e) {
        // These two come before std::exception, from which they derive, so the general case does
        // not catch them.
        return erro(MsgValorIncorreto);
    } catch (const std::out_of_range &e) {
        return erro(MsgValorIncorreto);
    } catch (const std::exception &e) {
        // what() is read as local 8-bit text.
        return classificaTexto(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        // An unknown exception type carries no text, so only PrefixoProblema is shown.
        return problema(QString());
    }
}

void mostra(const Aviso &aviso)
{
    switch (aviso.caixa) {
    case Caixa::Nenhuma:
        break;
    case Caixa::Erro:
        MostraErro(aviso.texto);
        break;
    case Caixa::Informacao:
        Informa(aviso.texto, QStringLiteral("Informação"));
        break;
    }
}

// The usual entry point: classify first, then show.
void trata(std::exception_ptr erro) { mostra(classifica(erro)); }

} // namespace FiltroExcecao
