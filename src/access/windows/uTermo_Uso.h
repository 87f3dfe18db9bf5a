#pragma once

#include "frame/windows/uForm_Modelo.h"

class QTextBrowser;

// The terms-of-use window: "Concordo" keeps the text shown in sngpc_termo_uso.dat in the program
// folder (the acceptance the start-up looks for); "NÃO Concordo" closes without it.
class TfTermo_Uso : public Tform_modelo
{
    Q_OBJECT

public:
    explicit TfTermo_Uso(QWidget *parent = nullptr);

    static QString textoTermo();

protected:
    // Shown on its own before anything else, in the middle of the screen.
    void FormShow() override;

private:
    void btnConcordoClick();

    QTextBrowser *m_texto = nullptr;
};
