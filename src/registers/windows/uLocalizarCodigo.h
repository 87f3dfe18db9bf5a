#pragma once

#include "registers/LocalizarCodigo.h"
#include "registers/LocalizarProduto.h"

#include <QDialog>
#include <QStringList>
#include <optional>

class Dataset;
class DatasetModel;
class QLabel;
class QLineEdit;
class QTableView;

// The code chosen in a code picker; empty values when the list was empty.
struct CodigoEscolhido
{
    QString codigo;
    QString descricao;
};

// The picker template of the DCB and ICD-10 pickers: a name box and a code box that position the
// list as the user types, Enter anywhere (or a double click) chooses, the window size and column
// widths kept in the picker's settings section. `Resultado` is 1 when a row was chosen, else 2.
class TfLocalizarCodigo : public QDialog
{
    Q_OBJECT

public:
    TfLocalizarCodigo(const DefinicaoLocalizarCodigo &definicao, QWidget *parent = nullptr);
    ~TfLocalizarCodigo() override;

    int Resultado = 2;
    QString CodigoInicial;

    QLabel *lblTitulo = nullptr;
    QLineEdit *edtNome = nullptr;
    QLineEdit *edtCodigo = nullptr;
    QTableView *grdLista = nullptr;
    Dataset *qryLista = nullptr;

    // Opens the list, gives the columns their widths, positions on CodigoInicial and shows the
    // window modally.
    void Localizar();
    // Localizar without showing: the list opened and positioned (tests and callers that show later).
    void Prepara();
    // The current row (read after Resultado 1).
    CodigoEscolhido Escolhido() const;
    void setTitulo(const QString &titulo);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void done(int r) override;

private:
    void abreLista(const QString &ordem);
    void posiciona(int linha);
    void procuraNome();
    void procuraCodigo();
    void ordenaPor(int coluna);
    void escolhe();
    void gravaConfiguracao();

    const DefinicaoLocalizarCodigo &m_def;
    DatasetModel *m_modelo = nullptr;
    QStringList m_codigos;
    IndicePrefixo m_indice;
    bool m_gravado = false;
};

// Shows a picker preset on `codigoInicial`; the chosen code, or nothing when the user left it.
std::optional<CodigoEscolhido> EscolheCodigo(TfLocalizarCodigo &picker, const QString &codigoInicial);
