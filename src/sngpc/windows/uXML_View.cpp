/*
 * Shows XML text in a modal window with a coloured editor and saves the edited text to disk.
 * RealceXml is attached to the editor's document in the constructor and recolours each line in
 * three passes: first attribute names and quoted values inside each "<...>" run, then tag markers
 * and entities over the whole line, then comments, whose open state carries to the next line
 * through the block state. Mostrar builds and runs the window. The "Salvar" action in the button
 * panel calls btnSalvarClick, which turns line ends back to CRLF and writes the file.
 */
#include "sngpc/windows/uXML_View.h"

#include "frame/Funcoes.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/ExceptionHandler.h"
#include "platform/text/Latin1.h"

#include <QAction>
#include <QDir>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

RealceXml::RealceXml(QTextDocument *documento) : QSyntaxHighlighter(documento) {}

void RealceXml::highlightBlock(const QString &texto)
{
    // The patterns are static, so they are compiled once and shared by every call; the formats
    // below are built again on each line.
    static const QRegularExpression tag(QStringLiteral("</?[A-Za-z_][\\w:.-]*|/?>|<\\?xml|\\?>"));
    static const QRegularExpression atributo(QStringLiteral("\\b([A-Za-z_][\\w:.-]*)(?==)"));
    static const QRegularExpression valor(QStringLiteral("\"[^\"]*\"|'[^']*'"));
    static const QRegularExpression entidade(QStringLiteral("&[A-Za-z#0-9]+;"));
    QTextCharFormat fTag, fAtributo, fValor, fEntidade, fComentario;
    fTag.setForeground(QColor(0, 0, 160));
    fTag.setFontWeight(QFont::Bold);
    fAtributo.setForeground(QColor(160, 0, 0));
    fValor.setForeground(QColor(0, 120, 0));
    fEntidade.setForeground(QColor(128, 0, 128));
    fComentario.setForeground(Qt::gray);
    auto aplica = [&](const QRegularExpression &re, const QTextCharFormat &formato) {
        for (auto it = re.globalMatch(texto); it.hasNext();) {
            const auto m = it.next();
            setFormat(int(m.capturedStart()), int(m.capturedLength()), formato);
        }
    };
    // Attributes and values only inside tags; the text between tags stays plain.
    for (auto it = QRegularExpression(QStringLiteral("<[^>]*>")).globalMatch(texto); it.hasNext();) {
        const auto m = it.next();
        const QString dentro = m.captured();
        // Matches in `dentro` have offsets relative to the tag, so the tag's own start is added
        // back: for "<a b='1'>" starting at column 4, "b" sits at 3 inside the tag and is coloured
        // from column 7.
        for (auto a = atributo.globalMatch(dentro); a.hasNext();) {
            const auto ma = a.next();
            setFormat(int(m.capturedStart() + ma.capturedStart()), int(ma.capturedLength()), fAtributo);
        }
        for (auto v = valor.globalMatch(dentro); v.hasNext();) {
            const auto mv = v.next();
            setFormat(int(m.capturedStart() + mv.capturedStart()), int(mv.capturedLength()), fValor);
        }
    }
    // These passes run after the in-tag ones, so where a tag or entity match overlaps an attribute
    // or value, its format is the one left.
    aplica(tag, fTag);
    aplica(entidade, fEntidade);

    // Comments may span lines: state 1 = inside a comment.
    int inicio = previousBlockState() == 1 ? 0 : int(texto.indexOf(QStringLiteral("<!--")));
    // Reset first, so a line that closes its comment or has none doesn't pass state 1 on to the
    // next line.
    setCurrentBlockState(0);
    // Each pass colours one comment, "-->" included (fim + 3). For "a <!-- x --> b <!-- y" the
    // first comment is coloured, then the text from the second "<!--" to the line's end. State 1
    // is left, so the next line is coloured from column 0 until its "-->".
    while (inicio >= 0) {
        const int fim = int(texto.indexOf(QStringLiteral("-->"), inicio));
        if (fim < 0) {
            setCurrentBlockState(1);
            setFormat(inicio, int(texto.size()) - inicio, fComentario);
            break;
        }
        setFormat(inicio, fim + 3 - inicio, fComentario);
        inicio = int(texto.indexOf(QStringLiteral("<!--"), fim + 3));
    }
}

TfXML_View::TfXML_View(QWidget *pai, const QString &titulo, const QString &xml, const QString &nomeArquivo)
    : Tform_modelo(pai, QStringLiteral("fXML_View")), NomeArquivo(nomeArquivo)
{
    setTitulo(titulo);
    setWindowTitle(titulo);
    resize(900, 640);

    auto *salvar = new QAction(QStringLiteral("Salvar"), this);
    salvar->setObjectName(QStringLiteral("actSalvar"));
    salvar->setToolTip(QStringLiteral("Salvar XML em disco"));
    btnSalvar = new QToolButton(pnlBotoes);
    btnSalvar->setObjectName(QStringLiteral("btnSalvar"));
    btnSalvar->setDefaultAction(salvar);
    btnSalvar->setAutoRaise(true);
    btnSalvar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Inserted at index 0, so Salvar comes before any buttons the panel's layout already holds;
    // the cast takes that layout to be a QHBoxLayout.
    static_cast<QHBoxLayout *>(pnlBotoes->layout())->insertWidget(0, btnSalvar);
    connect(salvar, &QAction::triggered, this, guarded([this](bool) { btnSalvarClick(); }));

    auto *layout = new QVBoxLayout(pnlDados);
    layout->setContentsMargins(2, 2, 2, 2);
    memXml = new QPlainTextEdit(pnlDados);
    memXml->setObjectName(QStringLiteral("memXml"));
    memXml->setLineWrapMode(QPlainTextEdit::NoWrap);
    memXml->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The highlighter's parent is the document, which owns and deletes it.
    new RealceXml(memXml->document());
    // The editor holds LF line ends only; btnSalvarClick puts CRLF back when saving.
    memXml->setPlainText(QString(xml).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    layout->addWidget(memXml);
}

void TfXML_View::Mostrar(QWidget *pai, const QString &titulo, const QString &xml, const QString &nomeArquivo)
{
    // The window frees itself when it closes.
    (new TfXML_View(pai, titulo, xml, nomeArquivo))->exec();
}

void TfXML_View::btnSalvarClick()
{
    QString caminho = Dialogs::instance().saveFileName(QStringLiteral("Salvar XML como:"),
                                                       QDir(programFolder()).filePath(NomeArquivo),
                                                       QStringLiteral("Arquivos XML (*.xml)"));
    // An empty path ends the save with nothing written.
    if (caminho.isEmpty())
        return;
    // The extension is checked case-blind and added only when missing: "nota.XML" stays as typed,
    // "nota" becomes "nota.xml".
    if (!caminho.endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive))
        caminho += QStringLiteral(".xml");
    // Every line end becomes CRLF and the file always ends with one, so "a\nb" is saved as
    // "a\r\nb\r\n".
    QString texto = memXml->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
    if (!texto.endsWith(QStringLiteral("\r\n")))
        texto += QStringLiteral("\r\n");
    Latin1::writeFile(caminho, texto);
}
