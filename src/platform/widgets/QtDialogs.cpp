#include "platform/widgets/QtDialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace {
QWidget *parentWindow() { return QApplication::activeWindow(); }

// The original's boxes break lines with "\n\r"; Qt shows the stray "\r" as a blank line.
QString plain(const QString &text)
{
    QString t = text;
    return t.replace(QStringLiteral("\n\r"), QStringLiteral("\n")).remove(u'\r');
}
} // namespace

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

int QtDialogs::choose(const QString &caption, const QString &html, const QStringList &buttons)
{
    QMessageBox box(parentWindow());
    box.setWindowTitle(caption);
    box.setTextFormat(Qt::RichText);
    QString body = html;
    box.setText(body.replace(QStringLiteral("\n\r"), QStringLiteral("<br>")));
    // An empty caption hides its button; the answer is still the button's position (1, 2 or 3).
    QList<QAbstractButton *> added;
    for (const QString &b : buttons.mid(0, 3))
        added << (b.trimmed().isEmpty() ? nullptr : box.addButton(b, QMessageBox::AcceptRole));
    box.exec();
    if (!box.clickedButton())
        return 0;
    const int index = int(added.indexOf(box.clickedButton()));
    return index < 0 ? 0 : index + 1;
}

std::optional<QString> QtDialogs::inputText(const QString &caption, const QString &label,
                                            const QString &initial, bool secret)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parentWindow(), caption, label,
                                               secret ? QLineEdit::Password : QLineEdit::Normal,
                                               initial, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

QString QtDialogs::openFileName(const QString &caption, const QString &dir, const QString &filter)
{
    return QFileDialog::getOpenFileName(parentWindow(), caption, dir, filter);
}

QString QtDialogs::saveFileName(const QString &caption, const QString &dir, const QString &filter)
{
    return QFileDialog::getSaveFileName(parentWindow(), caption, dir, filter);
}

bool QtDialogs::openExternally(const QString &pathOrUrl)
{
    const QUrl url = pathOrUrl.contains(QStringLiteral("://")) ? QUrl(pathOrUrl)
                                                               : QUrl::fromLocalFile(pathOrUrl);
    return QDesktopServices::openUrl(url);
}
