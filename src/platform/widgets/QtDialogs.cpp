#include "platform/widgets/QtDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QSpacerItem>
#include <QStyle>
#include <QTranslator>
#include <QTreeView>
#include <QUrl>

namespace {
QWidget *parentWindow() { return QApplication::activeWindow(); }

// The original's boxes break lines with "\n\r"; Qt shows the stray "\r" as a blank line. An
// address is never broken across lines (the box grows to show it whole).
QString plain(const QString &text)
{
    QString t = text;
    return EnderecosInteiros(t.replace(QStringLiteral("\n\r"), QStringLiteral("\n")).remove(u'\r'));
}

// A box as wide as its title bar needs: the caption with the program's name, which the window
// manager shows after it, in the bold face title bars use, and the bar's own buttons beside it. A
// box with a short text would otherwise cut its caption ("Informaç… QUIVAREL").
void cabeOTitulo(QMessageBox &box)
{
    QString titulo = box.windowTitle();
    const QString programa = QGuiApplication::applicationDisplayName();
    if (!programa.isEmpty() && !titulo.contains(programa))
        titulo += QStringLiteral(" \u2014 ") + programa;
    QFont negrito = box.font();
    negrito.setBold(true);
    const QFontMetrics medida(negrito);
    const int largura = medida.horizontalAdvance(titulo) + 6 * medida.height();
    if (auto *grade = qobject_cast<QGridLayout *>(box.layout()))
        grade->addItem(new QSpacerItem(largura, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grade->rowCount(), 0, 1,
                       grade->columnCount());
}
} // namespace

QString EnderecosInteiros(const QString &texto)
{
    static const QRegularExpression endereco(QStringLiteral(R"([A-Za-z][A-Za-z0-9+.-]*://\S+)"));
    static const QChar juntor(0x2060); // WORD JOINER: no line break on either side
    QString saida;
    qsizetype desde = 0;
    for (auto it = endereco.globalMatch(texto); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        saida += texto.mid(desde, m.capturedStart() - desde);
        const QString url = m.captured();
        for (qsizetype i = 0; i < url.size(); ++i) {
            if (i > 0)
                saida += juntor;
            saida += url[i];
        }
        desde = m.capturedEnd();
    }
    return saida + texto.mid(desde);
}

bool QtDialogs::instalaTraducoesQt()
{
    static QTranslator *traducao = nullptr;
    if (traducao)
        return true;
    auto *t = new QTranslator(QCoreApplication::instance());
    // qtbase_pt_BR holds the texts of the windows Qt makes (file dialogs, standard buttons, menus).
    if (!t->load(QStringLiteral("qtbase_pt_BR"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    traducao = t;
    return true;
}

void QtDialogs::message(Icon icon, const QString &caption, const QString &text)
{
    QMessageBox box(parentWindow());
    box.setWindowTitle(caption);
    box.setText(plain(text));
    box.setIcon(icon == Icon::Error     ? QMessageBox::Critical
                : icon == Icon::Warning ? QMessageBox::Warning
                                        : QMessageBox::Information);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    cabeOTitulo(box);
    box.exec();
}

bool QtDialogs::confirm(const QString &caption, const QString &text)
{
    QMessageBox box(parentWindow());
    box.setWindowTitle(caption);
    box.setText(plain(text));
    box.setIcon(QMessageBox::Question);
    QPushButton *yes = box.addButton(QStringLiteral("Sim"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("Não"), QMessageBox::NoRole);
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    cabeOTitulo(box);
    box.exec();
    return box.clickedButton() == yes;
}

int QtDialogs::choose(const QString &caption, const QString &html, const QStringList &buttons, const ChoiceShape &shape)
{
    if (m_escolha)
        return m_escolha(parentWindow(), caption, html, buttons, shape);
    QMessageBox box(parentWindow());
    box.setWindowTitle(caption);
    box.setTextFormat(Qt::RichText);
    box.setText(html);
    QList<QAbstractButton *> botoes; // by position; a blank caption has no button
    for (const QString &b : buttons)
        botoes << (b.trimmed().isEmpty() ? nullptr : box.addButton(b, QMessageBox::ActionRole));
    cabeOTitulo(box);
    box.exec();
    const int i = box.clickedButton() ? int(botoes.indexOf(box.clickedButton())) : -1;
    return i < 0 ? 0 : i + 1;
}

std::optional<QString> QtDialogs::inputText(const QString &caption, const QString &label, const QString &initial,
                                            bool secret)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parentWindow(), caption, label,
                                               secret ? QLineEdit::Password : QLineEdit::Normal, initial, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

namespace {

constexpr int ColunaTamanho = 1;
constexpr int ColunaTipo = 2;
constexpr int ColunaData = 3;

// A file's size as the program writes numbers: bytes up to 1 KB, then KB, MB or GB (of 1024) with
// one decimal below ten ("4,9 KB", "120 KB"), never the system's "KiB".
QString tamanhoArquivo(qint64 bytes)
{
    static const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    if (bytes < 1024)
        return bytes == 1 ? QStringLiteral("1 byte") : brasil.toString(bytes) + QStringLiteral(" bytes");
    static const char *const unidades[] = {"KB", "MB", "GB", "TB"};
    double valor = double(bytes) / 1024;
    int unidade = 0;
    for (; valor >= 1024 && unidade < 3; ++unidade)
        valor /= 1024;
    return brasil.toString(valor, 'f', valor < 10 ? 1 : 0) + u' ' + QLatin1String(unidades[unidade]);
}

// A file's kind by its extension ("Arquivo XML"), a folder's "Pasta": the system's descriptions of
// file types follow its own language ("XML document").
QString tipoArquivo(const QFileInfo &info)
{
    if (info.isDir())
        return QStringLiteral("Pasta");
    const QString extensao = info.suffix().toUpper();
    return extensao.isEmpty() ? QStringLiteral("Arquivo") : QStringLiteral("Arquivo ") + extensao;
}

// The file list's columns that Qt's translations leave to the system: the size in its units, the
// kind in its language and the modification date in its format ("13 Dec 2024"). Shown here as the
// program shows numbers and dates everywhere else.
class ColunasArquivos : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole && index.isValid()) {
            if (const auto *arquivos = qobject_cast<const QFileSystemModel *>(sourceModel())) {
                const QModelIndex origem = mapToSource(index);
                switch (index.column()) {
                case ColunaTamanho: return arquivos->isDir(origem) ? QString() : tamanhoArquivo(arquivos->size(origem));
                case ColunaTipo: return tipoArquivo(arquivos->fileInfo(origem));
                case ColunaData: return arquivos->lastModified(origem).toString(QStringLiteral("dd/MM/yyyy HH:mm"));
                default: break;
                }
            }
        }
        return QIdentityProxyModel::data(index, role);
    }
};

// Saving picks one file, so a name typed in double quotes is that one name without them, in the
// folder the dialog shows: Qt's dialog reads quotes as a list of names and drops whatever lies
// outside them (the extension of `"Estoque".xls`).
class DialogoArquivo : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        if (acceptMode() == QFileDialog::AcceptSave)
            if (auto *nome = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                nome && nome->text().contains(u'"'))
                nome->setText(nome->text().remove(u'"').trimmed());
        QFileDialog::accept();
    }

protected:
    // At its first size the dialog is as wide as the list's columns in detail (a vertical scroll
    // bar's room included), as far as the screen allows: the date, the last of them, shows without
    // scrolling sideways; on a narrow screen the name gives up the room, its end still shown.
    void showEvent(QShowEvent *evento) override
    {
        QFileDialog::showEvent(evento);
        if (evento->spontaneous())
            return;
        auto *lista = findChild<QTreeView *>(QStringLiteral("treeView"));
        if (!lista)
            return;
        QHeaderView *titulos = lista->header();
        const int falta = titulos->length() + 2 * lista->frameWidth() + lista->verticalScrollBar()->sizeHint().width()
                          - lista->width();
        if (falta <= 0)
            return;
        const int tela = screen() ? screen()->availableGeometry().width() - (frameGeometry().width() - width()) : 0;
        const int largura = tela > 0 ? qMin(width() + falta, tela) : width() + falta;
        if (const int sobra = width() + falta - largura; sobra > 0)
            titulos->resizeSection(0, qMax(titulos->sectionSize(0) - sobra, titulos->sectionSizeHint(0)));
        resize(largura, height());
    }
};

// The list's columns as wide as what they show: the name as an NF-e's file (its 44-digit key and
// suffix, the longest names the program opens) and, when longer still, its end, where generated
// names differ (Qt cuts the middle, where an NF-e's number is); the size and the kind as this file
// writes them; the date and time with the year; each no narrower than its title ("Data de
// modificação"). Qt sizes them for its own shorter texts.
void larguraDasColunas(QFileDialog &dialogo)
{
    auto *lista = dialogo.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!lista)
        return;
    lista->setTextElideMode(Qt::ElideLeft);
    if (auto *icones = dialogo.findChild<QListView *>(QStringLiteral("listView")))
        icones->setTextElideMode(Qt::ElideLeft);
    const int margem = lista->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lista) + 1;
    const int icone = lista->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, lista) + 2 * margem;
    QHeaderView *titulos = lista->header();
    const auto cabe = [&](int coluna, const QString &texto, int alem = 0) {
        const int precisa = lista->fontMetrics().horizontalAdvance(texto) + 2 * margem + alem;
        titulos->resizeSection(coluna, qMax(precisa, titulos->sectionSizeHint(coluna)));
    };
    cabe(0, QString(44, u'0') + QStringLiteral("-procNFe.xml"), icone);
    cabe(ColunaTamanho, tamanhoArquivo(1023));
    cabe(ColunaTipo, tipoArquivo(QFileInfo(QStringLiteral("a.xlsx"))));
    cabe(ColunaData, QStringLiteral("00/00/0000 00:00"));
}

QString escolheArquivo(QWidget *pai, const QString &caption, const QString &dir, const QString &filter, bool salvar)
{
    DialogoArquivo dialogo(pai, caption, QString(), filter);
    dialogo.setObjectName(QStringLiteral("QFileDialog"));
    // `dir` is a folder, or the file proposed in its folder.
    if (const QFileInfo info(dir); info.isDir()) {
        dialogo.setDirectory(dir);
    } else if (!dir.isEmpty()) {
        dialogo.setDirectory(info.absolutePath());
        dialogo.selectFile(info.fileName());
    }
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    dialogo.setProxyModel(new ColunasArquivos(&dialogo));
    larguraDasColunas(dialogo);
    if (salvar) {
        dialogo.setAcceptMode(QFileDialog::AcceptSave);
        dialogo.setFileMode(QFileDialog::AnyFile);
    } else {
        dialogo.setAcceptMode(QFileDialog::AcceptOpen);
        dialogo.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
        return {};
    return dialogo.selectedFiles().constFirst();
}

} // namespace

QString QtDialogs::openFileName(const QString &caption, const QString &dir, const QString &filter)
{
    return escolheArquivo(parentWindow(), caption, dir, filter, false);
}

QString QtDialogs::saveFileName(const QString &caption, const QString &dir, const QString &filter)
{
    return escolheArquivo(parentWindow(), caption, dir, filter, true);
}

bool QtDialogs::openExternally(const QString &pathOrUrl)
{
    const QUrl url = pathOrUrl.contains(QStringLiteral("://")) ? QUrl(pathOrUrl) : QUrl::fromLocalFile(pathOrUrl);
    return QDesktopServices::openUrl(url);
}
