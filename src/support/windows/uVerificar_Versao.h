#pragma once

#include "frame/windows/uForm_Modelo.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QTimer;

// The release notes of a new version: "Atualizar Agora" (result 6) or "Não Atualizar" (7).
class TfLogVersao : public Tform_modelo
{
    Q_OBJECT

public:
    static constexpr int Sim = 6;
    static constexpr int Nao = 7;

    explicit TfLogVersao(QWidget *parent = nullptr);
    // Shows the notes, with "(crítico)" and "(crítica)" in red.
    void mostraTexto(const QString &texto);
    int resultado() const { return m_resultado; }

    QLabel *lblInformacao = nullptr;
    QTextEdit *fldTexto = nullptr;
    QPushButton *btnSim = nullptr;
    QPushButton *btnNao = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    int m_resultado = Nao;
};

// The version check after the first connection: asks the maker's service for the newest version
// and, when the user accepts it, downloads and prepares it and starts the update script.
class TfVerificar_Versao : public QDialog
{
    Q_OBJECT

public:
    explicit TfVerificar_Versao(QWidget *parent = nullptr);

    // Runs the check in the timer's first tick while the window shows modally.
    void Verificar();
    // True when the new version is ready and the update script started: the program must end.
    bool instalando() const { return m_instalando; }

    // Where the update goes (the running program's folder and executable; tests point elsewhere)
    // and whether the script is started.
    QString pasta;
    QString executavel;
    bool iniciaScript = true;

    QLabel *lblMensagem = nullptr;
    QProgressBar *Progresso = nullptr;
    QTimer *Timer1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Timer1Timer();
    bool baixaEInstala(const QString &link, const QString &versao);

    bool m_instalando = false;
};
