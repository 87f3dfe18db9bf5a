#pragma once

#include <QDateTime>
#include <QString>

// Process-wide state read by every window: the establishment, the logged-in user and the program's
// paths and switches. Written on the main thread only.

inline const QString VersaoSistema = QStringLiteral("5.58");

struct TEstabelecimento
{
    QString NomFantasia;
    QString NomSigla;
    QString NomPessoa;
    QString NumCpfCnpj;
    int CodUf = 0;
    int CodMunicipio = 0;
    QDateTime DatInventario;          // null: inventory not confirmed
    QDateTime DatInventarioAntiga;
    QDateTime DatUltimaTransmissao;
    QDateTime DatUltimaTransmissaoAceita;
    QString Endereco;
    QString NumFone;
    QString NumFax;
    QString DesEmail;
    bool SitInventarioAceito = false;
    QString ChaveHash;                // from the settings; see Configuracao
    bool SitDistribuidor = false;
    QString NomMunicipio;
    QString SigUf;
};

struct TUsuario
{
    QString NomPessoa;                // empty: nobody logged in
    QString NumCpfCnpj;
    QString CodCategoriaPessoa;       // "OPE" or "RET"
    QString DesEmail;
};

struct TSistema
{
    QString PastaSistema;             // with a trailing "/"
    QString NomeExe = QStringLiteral("quivarel");
    QString ArquivoBanco = QStringLiteral("quivarel.dat");
    QString ArquivoPermissao;
    QString PastaBkp;                 // empty when the folder cannot be created
    QString PastaNfe;
    bool DadosAlterados = false;
    int SeqEnquete = 0;
    bool ModoAdministrador = false;
    bool ServicosRemotosIndisponiveis = false;
    bool Online = false;
    QString UrlSite;                  // with a trailing "/"; guarded by the maker's client
};

extern TEstabelecimento Estabelecimento;
extern TUsuario Usuario;
extern TSistema Sistema;

extern QString PesquisaNome;
extern QString PesquisaCpfCnpj;
extern const QString AvisoRelatorioEstabelecimento;
extern const QString AvisoRelatorioDistribuidor;

// The user record of the support mode.
void AtivaUsuarioAdministrador();
// Back to the defaults of program start (tests, and a restart of the start-up sequence).
void RestauraGlobaisPadrao();
