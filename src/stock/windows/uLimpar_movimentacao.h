#pragma once

#include "frame/windows/uForm_Modelo.h"
#include "stock/LimpezaMovimentacoes.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Limpar Movimentações": the technical responsible chooses himself, types his ANVISA password and
// "Executar" deletes every movement dated up to now. Shown modally by the side-bar command, which
// rebuilds the ledger when it closes.
class TfLimpar_movimentacao : public Tform_modelo
{
    Q_OBJECT

public:
    explicit TfLimpar_movimentacao(QWidget *parent = nullptr);
    ~TfLimpar_movimentacao() override;

    QComboBox *cbResponsavel = nullptr;   // "Responsável Técnico:"; data: NUM_PESSOA
    QLabel *lblSenha = nullptr;
    QLineEdit *edtSenha = nullptr;
    QLineEdit *edtEmail = nullptr;        // "E-mail de acesso"
    QPushButton *btnExecutar = nullptr;
    QLabel *lblSemSenha = nullptr;        // shown while the chosen responsible has no password stored

    void btnExecutarClick();
    // The support mode's look at what is being typed (a double click on "Senha").
    void lblSenhaDblClick();

private:
    void mostraEmail();
    qint64 escolhido() const;

    QVector<limpeza::Responsavel> m_responsaveis;
};
