#pragma once

#include "frame/windows/uForm_Modelo.h"

#include <QSyntaxHighlighter>

class QPlainTextEdit;
class QToolButton;

// Colours XML in a text editor: tags, attribute names, attribute values, entities and comments.
class RealceXml : public QSyntaxHighlighter
{
public:
    explicit RealceXml(QTextDocument *documento);

protected:
    void highlightBlock(const QString &texto) override;
};

// The viewer of an SNGPC file: the XML with colours in an editor (it may be changed before saving;
// nothing goes back to the database) and "Salvar", which writes it where the user chooses under a
// name the caller proposes, in ISO-8859-1 as the file declares.
class TfXML_View : public Tform_modelo
{
    Q_OBJECT

public:
    TfXML_View(QWidget *pai, const QString &titulo, const QString &xml, const QString &nomeArquivo);

    // Shows the viewer modally and frees it when it closes.
    static void Mostrar(QWidget *pai, const QString &titulo, const QString &xml, const QString &nomeArquivo);

    void btnSalvarClick();

    QPlainTextEdit *memXml = nullptr;
    QToolButton *btnSalvar = nullptr;
    QString NomeArquivo;
};
