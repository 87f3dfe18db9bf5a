/*
 * Defines the process-wide records, the search texts and the two report warnings. Of its two
 * routines, one switches on support mode with a fixed user record, and the other resets everything
 * to program-start values.
 */
#include "frame/global.h"

#include "frame/Configuracao.h"

TEstabelecimento Estabelecimento;
TUsuario Usuario;
TSistema Sistema;

QString PesquisaNome;
QString PesquisaCpfCnpj;

// One paragraph each: the message box wraps it to its width.
const QString AvisoRelatorioEstabelecimento = QStringLiteral(
    "Atenção,\n\r\n\rAntes de emitir esta relação, verifique na tela \"Cadastro\", opção \"Medicamento\", "
    "se existe algum medicamento sem preencher o(s) tipo(s) de relatório, pois esse dado é "
    "indispensável para emissão correta desta relação.");

const QString AvisoRelatorioDistribuidor = QStringLiteral(
    "Atenção,\n\r\n\rAntes de emitir esta relação, verifique na tela \"Cadastro\", opção \"Produtos\", "
    "se existe algum medicamento sem identificação da Lista à qual pertence, pois esse dado é "
    "indispensável para emissão correta desta relação.");

void AtivaUsuarioAdministrador()
{
    Sistema.ModoAdministrador = true;
    Usuario.NomPessoa = QStringLiteral("Administrador");
    Usuario.NumCpfCnpj = QStringLiteral("00000000000");
    Usuario.CodCategoriaPessoa = QStringLiteral("RET");
}

void RestauraGlobaisPadrao()
{
    // Each record is rebuilt from its default constructor before its Configuracao default is set
    // again. The order matters because the reset would otherwise wipe ChaveHash and UrlSite.
    Estabelecimento = TEstabelecimento{};
    Estabelecimento.ChaveHash = Configuracao::chaveHashPadrao();
    Usuario = TUsuario{};
    Sistema = TSistema{};
    Sistema.UrlSite = Configuracao::urlSitePadrao();
    PesquisaNome.clear();
    PesquisaCpfCnpj.clear();
}
