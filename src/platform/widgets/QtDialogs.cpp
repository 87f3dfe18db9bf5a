#include "platform/widgets/QtDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QShowEvent>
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
    box.exec();
    return box.clickedButton() == yes;
}

int QtDialogs::choose(const QString &caption, const QString &html, const QStringList &buttons,
                      const ChoiceShape &shape)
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

constexpr int ColunaData = 3;

// The file list's columns that Qt's translations leave in English: a folder's kind ("Folder") and
// the modification date ("13 Dec 2024", the system locale's). Shown here as the program shows
// dates everywhere else.
class ColunasArquivos : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole && index.isValid()) {
            if (const auto *arquivos = qobject_cast<const QFileSystemModel *>(sourceModel())) {
                const QModelIndex origem = mapToSource(index);
                if (index.column() == 2 && arquivos->isDir(origem))
                    return QStringLiteral("Pasta");
                if (index.column() == ColunaData)
                    return arquivos->lastModified(origem).toString(QStringLiteral("dd/MM/yyyy HH:mm"));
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
            if (auto *nome = findChild<QLineEdit *>(QStringLiteral("fileNameEdit")); nome && nome->text().contains(u'"'))
                nome->setText(nome->text().remove(u'"').trimmed());
        QFileDialog::accept();
    }

protected:
    // At its first size the dialog is as wide as the list's columns in detail (a vertical scroll
    // bar's room included): the date, the last of them, shows without scrolling sideways.
    void showEvent(QShowEvent *evento) override
    {
        QFileDialog::showEvent(evento);
        if (evento->spontaneous())
            return;
        if (const auto *lista = findChild<QTreeView *>(QStringLiteral("treeView"))) {
            const int falta = lista->header()->length() + 2 * lista->frameWidth()
                              + lista->verticalScrollBar()->sizeHint().width() - lista->width();
            if (falta > 0)
                resize(width() + falta, height());
        }
    }
};

// The list's date column as wide as a date and time as the list writes them and as its title
// ("Data de modificação"): Qt sizes it for a short date of its own, which cuts the year off.
void larguraDaData(QFileDialog &dialogo)
{
    auto *lista = dialogo.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!lista)
        return;
    const int margem = lista->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lista) + 1;
    const int data = lista->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000 00:00")) + 2 * margem;
    QHeaderView *titulos = lista->header();
    titulos->resizeSection(ColunaData, qMax(data, titulos->sectionSizeHint(ColunaData)));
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
    larguraDaData(dialogo);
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
