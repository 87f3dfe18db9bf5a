#pragma once

#include <QString>
#include <QVector>

// The two code pickers (DCB and ICD-10) are one window driven by this table of differences.
struct DefinicaoLocalizarCodigo
{
    struct Coluna
    {
        QString campo;
        QString titulo;
        int largura = 100;
    };

    QString nomeJanela;           // objectName of the window
    QString titulo;               // title band
    QString tabela;
    QString campoCodigo;
    QString campoDescricao;
    QVector<Coluna> colunas;
    QString rotuloNome;
    QString rotuloCodigo;
    QString mascaraCodigo;        // classic notation
    QString secao;                // settings section
    bool ordenavel = false;       // a click on a column title re-sorts the list
    bool aparaCodigoInicial = false;
};

const DefinicaoLocalizarCodigo &DefinicaoLocalizarDcb();
const DefinicaoLocalizarCodigo &DefinicaoLocalizarCid();

// The list statement of a picker ordered by `campoOrdem` (a column of the definition; otherwise
// the description).
QString SqlLocalizarCodigo(const DefinicaoLocalizarCodigo &definicao, const QString &campoOrdem = {});

// The code box's text as the prefix to look for: up to its first blank.
QString PrefixoCodigo(const QString &texto);
