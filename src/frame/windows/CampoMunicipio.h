#pragma once

#include <QObject>
#include <QPointer>

class Dataset;
class FieldBinder;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The state and municipality of a register's COD_MUNICIPIO: two displays that cannot be typed into
// ("???" and "??" while there is none), a button "Pesquisar Município", and the picker opened by a
// click on either display or on the button. The labels "Estado" and "Município" can be marked
// required: their buddy is a hidden editor bound to COD_MUNICIPIO.
class CampoMunicipio : public QObject
{
    Q_OBJECT

public:
    // Widgets are created as children of `pai`; `proximo` receives the focus after a choice.
    CampoMunicipio(FieldBinder *binder, QWidget *pai, QWidget *proximo = nullptr);

    QLabel *lblUf = nullptr;
    QLabel *lblMunicipio = nullptr;
    QLineEdit *fldUf = nullptr;
    QLineEdit *fldMunicipio = nullptr;
    QLineEdit *fldCodMunicipio = nullptr; // hidden, bound to COD_MUNICIPIO
    QPushButton *btnPesquisarMunicipio = nullptr;
    QPointer<QWidget> proximo;

    // Takes row `linha` of a register's four-column grid: state, municipality, then the button.
    // `obrigatorio` marks both captions required.
    void adicionaNaGrade(QGridLayout *grade, int linha, bool obrigatorio = false);

    // Shows the municipality and state of the current record.
    void atualiza();
    // Opens the picker on the record's municipality; a choice is written when the record is being
    // edited.
    void escolhe();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Dataset *m_dataset = nullptr;
};
