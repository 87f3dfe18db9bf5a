#pragma once

#include "frame/windows/uForm_Modelo.h"

#include <QStringList>
#include <functional>

class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;

// The establishment's copies on the maker's server, per month (support mode): the list, the
// download of one copy and its restore. The restore itself and the page of an answer that is not an
// archive are the main window's, handed in by the caller. Restores at most once, then closes.
class TfRecuperarBkp : public Tform_modelo
{
    Q_OBJECT

public:
    explicit TfRecuperarBkp(QWidget *parent = nullptr);

    // "Recuperar do Servidor": off-line and access checks, the support request outside support
    // mode, the window in support mode.
    struct Acoes
    {
        std::function<bool(const QString &arquivo)> restaurar; // the checked restore
        std::function<void(const QString &arquivo)> mostraPagina;
        std::function<void(const QString &assunto, const QString &mensagem)> faleConosco;
        std::function<void()> atualizaStatus;
    };
    static void Executa(QWidget *pai, const Acoes &acoes);

    QString autenticado;
    Acoes acoes;

    void carregaLista();
    void actRestaurarExecute();

    QComboBox *fldMes = nullptr;
    QComboBox *fldAno = nullptr;
    QPushButton *btnSelecionar = nullptr;
    QProgressBar *progresso = nullptr;
    QListWidget *lbBkps = nullptr;
    QFrame *pnlAguarde = nullptr;
    QLabel *lblMensagem = nullptr;
    QToolButton *btnRestaurar = nullptr;
    QTimer *Timer1 = nullptr;

    // The download target: PastaSistema + "restaurar_bkp.zip".
    static QString destinoDownload();

protected:
    void FormShow() override;

private:
    QStringList m_nomes;
};
