#pragma once

#include "testsupport/FakeHttpServer.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QQueue>
#include <QString>

// A stand-in for ANVISA's SNGPC service on a FakeHttpServer (127.0.0.1, http and, given a
// certificate, https on the same port). It speaks the three operations of the WSDL — document/literal
// SOAP, the SOAPAction checked — and checks what ANVISA checks:
//   ValidarUsuario             e-mail and password: "OK", else MsgSenhaIncorreta;
//   EnviaArquivoSNGPC          the credentials; `Arq` a ZIP of exactly one entry; the MD5 of the
//                              entry's text without CR, LF and TAB equal to HashIdentificacao; the
//                              text well-formed and valid against schema v2.5. It answers
//                              "Arquivo recebido com sucesso, em DD/MM/YYYY, ás HH:MM:SS. O Hash
//                              calculado foi '<32 hex>'", or the refusals joined by "<BR>";
//   ConsultaDadosArquivoSNGPC  the credentials; for a hash it received (or was given with
//                              defineConsulta) the fragment <ARQUIVOS><ARQUIVO><CODIGOHASH>…
//                              with DATATRANSMISSAO, INICIOREFERENCIA, FIMREFERENCIA, DATAVALIDACAO,
//                              MENSAGEMVALIDACAO; else MsgHashNaoEncontrado.
// Every call is recorded; faults, silences and drops are scripted per call.
class FakeAnvisa
{
public:
    inline static const QString MsgSenhaIncorreta = QStringLiteral("A senha informada está incorreta.");
    inline static const QString MsgHashNaoEncontrado =
        QStringLiteral("Nenhum arquivo foi encontrado para o hash informado.");
    inline static const QString CaminhoProducao = QStringLiteral("/webservice/sngpc.asmx");
    inline static const QString CaminhoHomologacao = QStringLiteral("/sngpc/webservice/sngpc.asmx");

    struct Chamada
    {
        QString operacao;                 // from the body's element
        QString soapAction;
        QMap<QString, QString> parametros; // Arq as its base64 text
        QByteArray arq;                   // Arq decoded
        bool tls = false;
        bool homologacao = false;         // arrived on the homologation path
        QString resposta;                 // the result text answered (empty for a scripted fault)
    };

    // What the query tells about one file.
    struct Arquivo
    {
        QString dataTransmissao;  // dd/mm/yyyy
        QString inicio;
        QString fim;
        QString dataValidacao;    // empty: not validated yet
        QString mensagem;         // "[NOVA_LINHA]" marks line breaks; empty: accepted
    };

    // Given a certificate (PEM files), answers https too.
    explicit FakeAnvisa(const QString &certificado = QString(), const QString &chave = QString());

    FakeHttpServer &servidor() { return m_servidor; }
    // Points the [ANVISA] production and homologation addresses of the settings at this service.
    void apontaConfiguracao() const;

    // The credentials accepted (exact text).
    void defineCredenciais(const QString &email, const QString &senha);
    // The moment written into the success answers (default: the current time).
    void defineMomento(const QDateTime &momento) { m_momento = momento; }
    // The query's answer for a hash (replaces what a send recorded).
    void defineConsulta(const QString &hash, const QList<Arquivo> &arquivos);

    // The next call gets this reply instead of being handled (a drop, silence, an HTTP error...).
    void enfileiraFalha(const FakeHttpServer::Reply &resposta) { m_falhas.enqueue(resposta); }
    // The next call is handled (recorded, checked) but answers this result text.
    void enfileiraResposta(const QString &texto) { m_respostas.enqueue(texto); }

    const QList<Chamada> &chamadas() const { return m_chamadas; }
    QList<Chamada> chamadas(const QString &operacao) const;
    void limpaChamadas() { m_chamadas.clear(); }
    // The entry of every file accepted, by its hash (upper case).
    const QMap<QString, QByteArray> &recebidos() const { return m_recebidos; }

    // The hash ANVISA computes for a file's text: upper-case MD5 without CR, LF and TAB.
    static QString hashDe(const QByteArray &texto);
    // A SOAP envelope answering `operacao` with `resultado` (for scripted replies).
    static QByteArray envelopeResposta(const QString &operacao, const QString &resultado);

private:
    FakeHttpServer::Reply atende(const FakeHttpServer::Request &pedido);
    QString enviaArquivo(const Chamada &c);
    QString consulta(const Chamada &c) const;
    bool credenciaisOk(const Chamada &c) const;

    FakeHttpServer m_servidor;
    QString m_email = QStringLiteral("rt@farmacia.test");
    QString m_senha = QStringLiteral("segredo");
    QDateTime m_momento;
    QMap<QString, QList<Arquivo>> m_consultas;
    QMap<QString, QByteArray> m_recebidos;
    QQueue<FakeHttpServer::Reply> m_falhas;
    QQueue<QString> m_respostas;
    QList<Chamada> m_chamadas;
};
