#pragma once

#include "frame/windows/uForm_Modelo.h"

class QLabel;
class QPushButton;
class QTextEdit;

// The tips and news window: pages one at a time through the notes the maker's service serves,
// forwards ("P") and backwards ("A") from the note on show.
class TfDica : public Tform_modelo
{
    Q_OBJECT

public:
    // How many characters of a note's title the header shows.
    static constexpr int TamanhoTitulo = 18;

    explicit TfDica(QWidget *parent = nullptr);

    // A window for one showing of MostrarDicas, freed afterwards (the main window's side-bar
    // command and the news after a new version).
    static void Mostrar(QWidget *pai);

    // Loads the first note and, only when one came, shows the window modally.
    void MostrarDicas();
    // Loads the note before ("A") or after ("P") the one on show; false when none came (the note on
    // show stays).
    bool CarregaDica(const QString &direcao);

    int seqInformativo() const { return m_seqInformativo; }

    QLabel *lblTituloDica = nullptr;
    QTextEdit *fldDica = nullptr;
    QPushButton *btnDicaAnterior = nullptr;
    QPushButton *btnDicaProxima = nullptr;
    QPushButton *btnFechar = nullptr;

private:
    int m_seqInformativo = 0;
};
