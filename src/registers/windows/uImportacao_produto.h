#pragma once

#include <QDialog>

class QProgressBar;

// "Importando Lista de Produtos Controlados": shown after the login while the controlled-products
// data file is in the program folder. Its work runs when it is first shown and it closes itself:
// the file's new medicines are appended, the file is renamed so it is read once and the count is
// told; a file that fails is named in one message, nothing is appended and the file keeps its name.
class TfImportacao_produto : public QDialog
{
    Q_OBJECT

public:
    explicit TfImportacao_produto(QWidget *parent = nullptr);

    // Shows the window modally over `pai` and runs the import.
    static void Importa(QWidget *pai);

    // The pause after each row, so the bar can be followed; tests set it to 0.
    static inline int PausaPorLinhaMs = 7;

    QProgressBar *pbProgresso = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void executa();
    bool m_iniciado = false;
};
