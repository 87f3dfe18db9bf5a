/*
 * Writes a one-sheet .xlsx workbook through libxlsxwriter into a reserved temporary file in the
 * target's folder, then renames it over the target. Dados holds the open workbook, its single
 * sheet and a cache of cell formats shared by `coluna` and both `escreve` overloads. Calls go
 * constructor, then any columns and cells, then `fecha`. When `fecha` was not reached, the
 * destructor closes the workbook and deletes the temporary file.
 */
#include "platform/xlsx/Planilha.h"

#include "platform/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <xlsxwriter.h>

struct Planilha::Dados
{
    QString arquivo;
    QString temporario;
    lxw_workbook *livro = nullptr;
    lxw_worksheet *folha = nullptr;
    QHash<int, lxw_format *> formatos;
    // Kept in Dados for as long as the workbook.
    QByteArray nomeFolha;

    lxw_format *formato(const Formato &f)
    {
        // One bit per flag: bold is 1, centred 2, text 4, so bold with text gives 5. Zero returns
        // null, which leaves the cell in the default format.
        const int chave = (f.negrito ? 1 : 0) | (f.centro ? 2 : 0) | (f.texto ? 4 : 0);
        if (chave == 0)
            return nullptr;
        // Each combination is created once and reused afterwards, so there are at most seven
        // formats.
        if (lxw_format *pronto = formatos.value(chave))
            return pronto;
        lxw_format *novo = workbook_add_format(livro);
        if (f.negrito)
            format_set_bold(novo);
        if (f.centro)
            format_set_align(novo, LXW_ALIGN_CENTER);
        if (f.texto)
            format_set_num_format(novo, "@");
        formatos.insert(chave, novo);
        return novo;
    }
};

namespace {

void verifica(lxw_error erro, const QString &oQue)
{
    if (erro != LXW_NO_ERROR)
        throw Error(oQue + QStringLiteral(": ") + QString::fromUtf8(lxw_strerror(erro)));
}

} // namespace

Planilha::Planilha(const QString &arquivo, const QString &nomeFolha) : d(std::make_unique<Dados>())
{
    d->arquivo = arquivo;
    const QFileInfo alvo(arquivo);
    if (!alvo.absoluteDir().exists())
        throw Error(QStringLiteral("A pasta \"%1\" não existe.").arg(QDir::toNativeSeparators(alvo.absolutePath())));
    // A free name in the target folder, so the final rename stays on one file system.
    {
        // A name such as ".relatorio.XXXXXX.xlsx" for "relatorio.xlsx"; QTemporaryFile fills in
        // the XXXXXX with a unique suffix.
        QTemporaryFile reserva(alvo.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX.xlsx").arg(alvo.completeBaseName())));
        if (!reserva.open())
            throw Error(QStringLiteral("Não foi possível gravar na pasta \"%1\": %2")
                            .arg(QDir::toNativeSeparators(alvo.absolutePath()), reserva.errorString()));
        d->temporario = reserva.fileName();
        // The reserved file outlives this block, so its name stays taken until workbook_new writes
        // to it.
        reserva.setAutoRemove(false);
    }
    d->livro = workbook_new(QFile::encodeName(d->temporario).constData());
    if (!d->livro) {
        QFile::remove(d->temporario);
        throw Error(QStringLiteral("Não foi possível criar a planilha."));
    }
    d->nomeFolha = nomeFolha.toUtf8();
    d->folha = workbook_add_worksheet(d->livro, d->nomeFolha.constData());
    if (!d->folha)
        throw Error(QStringLiteral("Nome de planilha inválido: %1").arg(nomeFolha));
}

Planilha::~Planilha()
{
    if (d->livro) {
        // Unfinished: write nothing over the target and drop the temporary file.
        workbook_close(d->livro);
        QFile::remove(d->temporario);
    }
}

void Planilha::coluna(int coluna, double largura, const Formato &formato)
{
    // The message counts from 1, so column 0 is reported as "Coluna 1".
    verifica(worksheet_set_column(d->folha, lxw_col_t(coluna), lxw_col_t(coluna), largura, d->formato(formato)),
             QStringLiteral("Coluna %1").arg(coluna + 1));
}

void Planilha::escreve(int linha, int coluna, const QString &texto, const Formato &formato)
{
    const QByteArray utf8 = texto.toUtf8();
    verifica(worksheet_write_string(d->folha, lxw_row_t(linha), lxw_col_t(coluna), utf8.constData(),
                                    d->formato(formato)),
             QStringLiteral("Célula %1,%2").arg(linha + 1).arg(coluna + 1));
}

void Planilha::escreve(int linha, int coluna, double numero, const Formato &formato)
{
    verifica(worksheet_write_number(d->folha, lxw_row_t(linha), lxw_col_t(coluna), numero, d->formato(formato)),
             QStringLiteral("Célula %1,%2").arg(linha + 1).arg(coluna + 1));
}

void Planilha::fecha()
{
    // The pointer is cleared before closing, so the destructor never closes the workbook again,
    // even when this throws.
    lxw_workbook *livro = std::exchange(d->livro, nullptr);
    const lxw_error erro = workbook_close(livro);
    if (erro != LXW_NO_ERROR) {
        QFile::remove(d->temporario);
        throw Error(QStringLiteral("Não foi possível gravar a planilha: ") + QString::fromUtf8(lxw_strerror(erro)));
    }
    // Replace the target only now that the workbook is whole (rename replaces it in one step).
    if (std::rename(QFile::encodeName(d->temporario).constData(), QFile::encodeName(d->arquivo).constData()) != 0) {
        // Read before QFile::remove, which could change errno.
        const QString motivo = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(d->temporario);
        throw Error(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2")
                        .arg(QDir::toNativeSeparators(d->arquivo), motivo));
    }
}
