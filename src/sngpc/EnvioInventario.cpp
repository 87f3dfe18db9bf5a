#include "sngpc/EnvioInventario.h"

#include "app/global.h"
#include "platform/db/Database.h"
#include "platform/text/Latin1.h"

#include <QFile>

namespace EnvioInventario {

namespace {

void gravaTexto(const QString &caminho, const QStringList &linhas)
{
    QString t;
    for (const QString &l : linhas)
        t += l + QStringLiteral("\r\n");
    Latin1::writeFile(caminho, t);
}

} // namespace

Geracao gerarXml(Database &db, const QString &nomeArquivo, const QString &cpf, const QString &pastaSistema,
                 bool modoAdministrador)
{
    if (modoAdministrador) {
        QFile f(pastaSistema + ArquivoSql);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(MensagemInventarioRepositorio::sql().toUtf8());
    }
    MensagemInventario::Inventario inv;
    inv.cnpjEmissor = Estabelecimento.NumCpfCnpj;
    inv.cpfTransmissor = cpf;
    inv.data = Estabelecimento.DatInventario.date();
    inv.itens = MensagemInventarioRepositorio::le(db);
    const MensagemInventario::Resultado r = MensagemInventario::monta(inv);

    Geracao g;
    g.log = r.erros;
    g.erros = r.totalErros();
    if (g.erros > 0) {
        g.log << MensagemInventario::linhaTotalErros(g.erros);
        return g;
    }
    g.bytes = Latin1::encode(r.texto()).bytes;
    if (nomeArquivo.isEmpty()) {
        g.caminho = pastaSistema + ArquivoPadrao;
        gravaTexto(pastaSistema + ArquivoLogEnvio, g.log);
    } else {
        g.caminho = nomeArquivo;
    }
    QFile::remove(g.caminho);
    Latin1::writeFile(g.caminho, r.texto());
    g.gerado = QFile::exists(g.caminho);
    if (g.gerado && !nomeArquivo.isEmpty())
        g.log << MsgGerado;
    return g;
}

QString nomeSugerido(const QDate &hoje)
{
    return QStringLiteral("Quivarel Inventario ") + hoje.toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral(".xml");
}

} // namespace EnvioInventario
