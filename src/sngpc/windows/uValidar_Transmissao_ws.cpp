/*
 * Asks ANVISA's SNGPC service whether transmissions still awaiting acceptance were validated, and
 * writes each answer back into the transmission state. The manual path runs btnEnviarClick and
 * then validar_ws_anvisa with the credentials typed into the window. validarAutomatico instead
 * tries each technical responsible's stored password through ValidarUsuario, fills the fields from
 * the first one accepted, runs the same check and then schedules the window's deletion.
 * getWsAnvisa builds the SOAP client from m_endereco, which moves to the repetition address once a
 * failed call sets m_repetir. In silent mode progress goes through the shared alerta() callback,
 * and rejections are collected for EnviaMensagensSuporte.
 */
#include "sngpc/windows/uValidar_Transmissao_ws.h"

#include "sngpc/windows/CredenciaisAnvisa.h"

#include "frame/Configuracao.h"
#include "frame/Criptografia.h"
#include "frame/Funcoes.h"
#include "frame/global.h"
#include "frame/uWebServices.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/ExceptionHandler.h"
#include "platform/db/Database.h"
#include "sngpc/EstadoTransmissao.h"
#include "sngpc/ValidacaoAnvisa.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Day/month/year with 24-hour time to the second, used to stamp the start, the retries and the end
// in the log.
QString agoraTexto() { return Clock::now().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")); }

QString aviso()
{
    // The notice ends with the SNGPC site address taken from Configuracao, placed before the menu
    // path to the status report.
    return QStringLiteral("\tDisponibilizamos aqui nesta tela do QUIVAREL, um mecanismo de verificação da situação da "
                          "transmissão. Todavia, este mecanismo pode eventualmente falhar em decorrência dos constantes "
                          "congestionamentos no SNGPC/ANVISA. Portanto, caso ocorra alguma falha na comunicação ou "
                          "ausência no resultado da validação, sugerimos que tente outras vezes ou seja realizada uma "
                          "consulta diretamente no site da ANVISA, no endereço ")
           + Configuracao::siteSngpc()
           + QStringLiteral(" escolhendo em seguida a opção \"Relatórios\"->\"Status da transmissão\".");
}

} // namespace

TfValidar_Transmissao_ws::TfValidar_Transmissao_ws(QWidget *pai, bool silencioso)
    : Tform_modelo(pai, QStringLiteral("fValidar_Transmissao_ws")), m_silencioso(silencioso)
{
    setWindowTitle(QStringLiteral("Verificar Situação da Transmissão"));
    setTitulo(QStringLiteral("Verificar Situação da Transmissão"));

    auto *form = new QFormLayout;
    m_credenciais = new CredenciaisAnvisa(pnlDados, form, true, true);
    fldResponsavelTecnico = m_credenciais->fldResponsavelTecnico;
    fldSenha = m_credenciais->fldSenha;
    fldEmail = m_credenciais->fldEmail;
    btnEnviar = new QPushButton(QStringLiteral("Verificar"), pnlDados);
    btnEnviar->setObjectName(QStringLiteral("btnEnviar"));
    btnEnviar->setToolTip(QStringLiteral("Validar a situação das transmissões não aceitas"));
    lblAviso = new QLabel(aviso(), pnlDados);
    lblAviso->setObjectName(QStringLiteral("lblAviso"));
    lblAviso->setWordWrap(true);
    memoMensagem = new QPlainTextEdit(pnlDados);
    memoMensagem->setObjectName(QStringLiteral("memoMensagem"));
    memoMensagem->setReadOnly(true);

    auto *layout = new QVBoxLayout(pnlDados);
    layout->addLayout(form);
    layout->addWidget(btnEnviar, 0, Qt::AlignLeft);
    layout->addWidget(lblAviso);
    layout->addWidget(new QLabel(QStringLiteral("Mensagem"), pnlDados));
    layout->addWidget(memoMensagem, 1);

    memoMensagem->clear();
    // The environment is chosen once per window: only administrators are asked about homologation,
    // and everyone else always gets production.
    m_endereco = Sistema.ModoAdministrador && Confirma(QStringLiteral("Validar transmissões em HOMOLOGAÇÃO ?"))
                     ? Anvisa::enderecoHomologacao()
                     : Anvisa::enderecoProducao();

    // Verificar follows the credentials widget: it is enabled only while a password is present,
    // and it starts disabled.
    connect(m_credenciais, &CredenciaisAnvisa::senhaInformada, this,
            guarded([this](bool presente) { btnEnviar->setEnabled(presente); }));
    connect(btnEnviar, &QPushButton::clicked, this, guarded([this](bool) { btnEnviarClick(); }));
    btnEnviar->setEnabled(false);
}

TfValidar_Transmissao_ws::Alerta &TfValidar_Transmissao_ws::alerta()
{
    // A function-local static, so every window shares one callback, which is built on first use
    // and empty until something assigns it.
    static Alerta a;
    return a;
}

void TfValidar_Transmissao_ws::Abre(QWidget *pai)
{
    auto *janela = new TfValidar_Transmissao_ws(pai, false);
    janela->setAttribute(Qt::WA_DeleteOnClose);
    janela->exec();
}

void TfValidar_Transmissao_ws::FormShow()
{
    Tform_modelo::FormShow();
    // With a single technical responsible it is selected at once and the cursor goes to the
    // password.
    if (m_credenciais->responsaveis().size() == 1) {
        fldResponsavelTecnico->setCurrentIndex(0);
        fldSenha->setFocus();
    }
}

void TfValidar_Transmissao_ws::loga(const QString &texto, const QString &cor)
{
    // The colour is a style sheet on the whole memo, so it recolours all of its text, and an empty
    // colour keeps the current one.
    if (!cor.isEmpty())
        memoMensagem->setStyleSheet(QStringLiteral("color: %1;").arg(cor));
    memoMensagem->appendPlainText(texto);
}

void TfValidar_Transmissao_ws::mostraAlerta(const QString &mensagem, int fechaEmMs)
{
    // Alerts are raised only in silent mode and only when a callback was installed.
    if (m_silencioso && alerta())
        alerta()(QStringLiteral("Comunicação com Anvisa"), mensagem, fechaEmMs);
}

sngpcSoapPtr TfValidar_Transmissao_ws::getWsAnvisa()
{
    // Each call while m_repetir is set passes the current address through enderecoRepeticao again
    // before building the client.
    if (m_repetir)
        m_endereco = Anvisa::enderecoRepeticao(m_endereco);
    return GetsngpcSoap(false, m_endereco, nullptr);
}

void TfValidar_Transmissao_ws::btnEnviarClick()
{
    // A manual run starts again from the environment's own address until a call fails.
    m_repetir = false;
    memoMensagem->clear();
    // Logging an empty line in black resets the memo's colour after an earlier red message; the
    // second clear removes that empty line.
    loga(QString(), QStringLiteral("black"));
    memoMensagem->clear();
    fldSenha->setText(fldSenha->text().trimmed());
    validar_ws_anvisa();
}

void TfValidar_Transmissao_ws::validarAutomatico()
{
    m_silencioso = true;
    m_ws = getWsAnvisa();
    const EnvioAnvisa::Responsavel *aceito = nullptr;
    QString senhaAceita;
    for (const EnvioAnvisa::Responsavel &rt : m_credenciais->responsaveis()) {
        const QString senha = EnvioAnvisa::senhaGuardada(rt);
        // Responsibles with no stored password are skipped without calling the service.
        if (senha.trimmed().isEmpty())
            continue;
        QString resposta;
        try {
            resposta = m_ws->ValidarUsuario(rt.email, senha);
        } catch (const Error &e) {
            if (Sistema.ModoAdministrador)
                Informa(QStringLiteral("Validação Transmissão na Anvisa.\n\r\n\r") + e.message());
            // One retry against the repetition address; if it also throws, the answer is empty and
            // counts as a refusal.
            m_repetir = true;
            m_ws = getWsAnvisa();
            try {
                resposta = m_ws->ValidarUsuario(rt.email, senha);
            } catch (const Error &) {
                resposta.clear();
            }
        }
        if (EnvioAnvisa::respostaOk(resposta)) {
            aceito = &rt;
            senhaAceita = senha;
            break;
        }
        // Lets the interface process events between responsibles, since each call blocks.
        QCoreApplication::processEvents();
    }
    if (aceito) {
        // The combo index is the accepted entry's offset from the first element of the
        // responsibles list.
        fldResponsavelTecnico->setCurrentIndex(int(aceito - m_credenciais->responsaveis().constData()));
        fldSenha->setText(senhaAceita.trimmed());
        fldEmail->setText(aceito->email.trimmed());
        validar_ws_anvisa();
    } else if (Sistema.ModoAdministrador) {
        Informa(QStringLiteral("Nenhum RT cadastrado obteve acesso à Anvisa, no ambiente selecionado."));
    }
    // The automatic run owns this window and deletes it when the check returns, whether or not a
    // responsible was accepted.
    deleteLater();
}

void TfValidar_Transmissao_ws::validar_ws_anvisa()
{
    if (m_credenciais->responsaveis().isEmpty()) {
        loga(QStringLiteral("Responsável técnico não cadastrado no QUIVAREL."));
        loga(QStringLiteral("Fim"));
        return;
    }
    Database &db = *Database::current();
    QList<qint64> chaves;
    try {
        // Only lines examined for today's date are candidates; a database error ends the run
        // without reaching the service.
        chaves = ValidacaoAnvisa::linhasExaminadas(db, Clock::today());
    } catch (const Error &e) {
        loga(e.message(), QStringLiteral("red"));
        return;
    }
    if (chaves.isEmpty()) {
        loga(QStringLiteral("Nenhuma transmissão pendente de validação foi encontrada no QUIVAREL."));
        loga(QStringLiteral("Fim"));
        return;
    }
    loga(QStringLiteral("Iniciando verificação em ") + agoraTexto());
    if (m_silencioso)
        mostraAlerta(QStringLiteral("Validando arquivo(s) transmitido(s)"), 0);
    else
        setEnabled(false);
    m_ws = getWsAnvisa();

    const QString email = fldEmail->text().trimmed();
    const QString senha = m_credenciais->senha();
    bool senhaGuardada = false;
    int contados = 0;
    QStringList suporte; // the rejections reported to the maker once the run is over
    try {
        for (const qint64 seq : chaves) {
            std::optional<EstadoTransmissao::Linha> linha = EstadoTransmissao::le(db, seq);
            // Lines no longer readable or already accepted are passed over.
            if (!linha || EstadoTransmissao::aceita(*linha))
                continue;
            // The hash found in the stored result text takes precedence over the line's own hash
            // column, and a line with neither is not counted.
            QString hash = ExtraiHash(linha->resultado);
            if (hash.isEmpty())
                hash = linha->hash.trimmed();
            if (hash.isEmpty())
                continue;
            ++contados;
            loga(QStringLiteral("Verificando hash: ") + hash + QStringLiteral("..."));
            QString resposta;
            try {
                resposta = m_ws->ConsultaDadosArquivoSNGPC(email, senha, Estabelecimento.NumCpfCnpj, hash);
            } catch (const Error &e) {
                loga(QStringLiteral("Problema no acesso à ANVISA.\n\r") + e.message() + QStringLiteral("\n\r")
                     + QStringLiteral("\n\r") + QStringLiteral("Tentando novamente em ") + agoraTexto());
                m_repetir = true;
                m_ws = getWsAnvisa();
                // The retry has no catch of its own: a second failure jumps to the outer catch and
                // stops the remaining lines, while lines already written keep their new state.
                resposta = m_ws->ConsultaDadosArquivoSNGPC(email, senha, Estabelecimento.NumCpfCnpj, hash);
            }

            if (ValidacaoAnvisa::ehFragmento(resposta)) {
                // The password ANVISA answered with the fragment is kept, sealed (the manual run).
                if (!m_silencioso && !senhaGuardada && m_credenciais->responsavel()) {
                    EnvioAnvisa::guardaSenha(db, m_credenciais->responsavel()->numPessoa, senha);
                    senhaGuardada = true;
                }
                QString motivo;
                const std::optional<QList<ValidacaoAnvisa::Arquivo>> arquivos =
                    ValidacaoAnvisa::leFragmento(resposta, &motivo);
                if (!arquivos)
                    loga(ValidacaoAnvisa::textoIlegivel(motivo), QStringLiteral("red"));
                if (arquivos) {
                    // Earlier errors are cleared once a readable fragment arrives; an unreadable
                    // one keeps them and only logs the reason.
                    linha->erros.clear();
                    if (Sistema.ModoAdministrador) {
                        // In administrator mode the raw answer overwrites resultado_validacao.xml
                        // in the program folder for inspection.
                        QFile f(programFolder() + QStringLiteral("resultado_validacao.xml"));
                        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                            f.write(resposta.toUtf8());
                    }
                    for (const ValidacaoAnvisa::Arquivo &a : *arquivos) {
                        QString periodo;
                        if (!a.dataTransmissao.trimmed().isEmpty())
                            loga(QStringLiteral("  - Data da Transmissão:") + a.dataTransmissao);
                        if (!a.inicio.trimmed().isEmpty()) {
                            loga(QStringLiteral("  - Período:") + a.inicio + QStringLiteral(" a ") + a.fim);
                            periodo = QStringLiteral("Período: ") + a.inicio + QStringLiteral(" a ") + a.fim + u'\r';
                        }
                        if (a.dataValidacao.trimmed().isEmpty()) {
                            // A file without a validation date only marks the line as waiting, and
                            // the next file is read.
                            EstadoTransmissao::aplicaAguardandoValidacao(*linha);
                            loga(QStringLiteral("  - Data da Validação: Aguardando validação."));
                            continue;
                        }
                        const QDate data = QDate::fromString(a.dataValidacao.trimmed(), QStringLiteral("dd/MM/yyyy"));
                        // A date not in dd/MM/yyyy stops the loop over this answer's files, but
                        // the line is still written below.
                        if (!data.isValid())
                            break; // an unreadable date ends the reading of this answer
                        const QDateTime validacao(data, QTime(0, 0));
                        loga(QStringLiteral("  - Data da Validação:") + a.dataValidacao);
                        // The reception time is filled only when unset, from the validation date
                        // at midnight.
                        if (!linha->recebimento.isValid())
                            linha->recebimento = validacao;
                        if (linha->resultado.trimmed().isEmpty())
                            linha->resultado = QStringLiteral("Arquivo recebido com sucesso, em ")
                                               + linha->recebimento.toString(QStringLiteral("dd/MM/yyyy"))
                                               + QStringLiteral(". O Hash calculado foi ") + hash;
                        QString mensagem = a.mensagem;
                        if (!mensagem.trimmed().isEmpty()) {
                            // A non-empty message means rejection. The [NOVA_LINHA] marker becomes
                            // "\n" in the stored text, "\n\r" in the log and "\r\r" in the support
                            // entry, and the period line, when present, is put before that entry.
                            EstadoTransmissao::aplicaValidacao(
                                *linha, false, validacao,
                                QString(mensagem).replace(QStringLiteral("[NOVA_LINHA]"), QStringLiteral("\n")).trimmed());
                            loga(QStringLiteral("  - Não foi Aceito"));
                            loga(QString(mensagem).replace(QStringLiteral("[NOVA_LINHA]"), QStringLiteral("\n\r")).trimmed());
                            suporte << periodo
                                           + mensagem.replace(QStringLiteral("[NOVA_LINHA]"), QStringLiteral("\r\r"))
                                                 .trimmed();
                        } else {
                            EstadoTransmissao::aplicaValidacao(*linha, true, validacao, QString());
                            loga(QStringLiteral("  - Foi Aceito"));
                        }
                    }
                }
                // A line of 88 dashes follows each fragment, readable or not.
                loga(QString(88, u'-'));
            } else {
                // Any answer that is not a fragment is kept as the line's error text and shown in
                // red.
                linha->erros = resposta;
                loga(resposta, QStringLiteral("red"));
            }
            // Every examined line with a hash is written back, whatever the answer was.
            EstadoTransmissao::gravaEstado(db, *linha);
        }
        if (contados == 0)
            loga(QStringLiteral("Nenhuma movimentação transmitida, pendente de validação."));
    } catch (const Error &e) {
        loga(QStringLiteral("Erro na Anvisa"));
        loga(e.message());
        loga(QStringLiteral("Tente novamente mais tarde."));
    }
    // The client is dropped and the window enabled again on every path that reached the service,
    // including after an Error.
    m_ws.reset();
    loga(QStringLiteral("Fim da verificação em ") + agoraTexto());
    setEnabled(true);
    if (m_silencioso)
        mostraAlerta(QStringLiteral("Validação Concluída."), 4000);
    // They go on a thread of their own: the window does not wait for the maker's service.
    EnviaMensagensSuporte(suporte, QStringLiteral("Validação XML"), 1);
}
