#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QTimer;

// The upload of a backup archive to the maker's FTP server and its registration with the maker's
// service. The caller sets the archive and shows the window modally; two seconds after it shows the
// window sends the file once (Timer1) and closes itself whatever the outcome.
class TfEnviarBkp : public QDialog
{
    Q_OBJECT

public:
    explicit TfEnviarBkp(QWidget *parent = nullptr);

    void setArquivo(const QString &arquivo) { m_arquivo = arquivo; }
    // The upload itself (the timer's work); tests call it directly.
    void Timer1Timer();

    QLabel *fldStatus = nullptr;
    QLabel *fldTamanho = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QTimer *Timer1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void status(const QString &texto);
    QString m_arquivo;
};
