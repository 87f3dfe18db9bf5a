#pragma once

#include <QDialog>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

// The municipality picker shared by the registers: a state list, a search edit and the grid of the
// state's municipalities. Resultado is 1 when a municipality was chosen (the grid's current row),
// 2 when the picker was left otherwise.
class TfLocalizarMunicipio : public QDialog
{
    Q_OBJECT

public:
    explicit TfLocalizarMunicipio(QWidget *parent = nullptr);

    QLabel *lblTitulo = nullptr;
    QComboBox *cbxUf = nullptr;
    QLineEdit *edtPesquisa = nullptr;
    QTableWidget *grdMunicipios = nullptr;
    int Resultado = 2;

    // Positions the state list and the grid on a municipality (0: the establishment's own). A code
    // that does not exist leaves the first state and no municipality chosen.
    void PosicionaMunicipio(int codMunicipio);
    // COD_MUNICIPIO of the grid's current row (0 when none).
    int CodMunicipio() const;
    int CodUf() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void abreMunicipios();
    void pesquisa();
    void escolhe();
};

// Shows the picker on `codAtual` and returns the municipality chosen, if any.
std::optional<int> EscolheMunicipio(QWidget *parent, int codAtual);
