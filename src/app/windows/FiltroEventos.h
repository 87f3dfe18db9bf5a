#pragma once

#include <QEvent>
#include <QObject>
#include <functional>

// Runs a handler for the events of the widgets it watches. The base window's own eventFilter also
// filters the whole application (key preview), so a handler installed as `this` would run twice
// for every event of a watched editor: the windows watch their editors through one of these.
class FiltroEventos : public QObject
{
public:
    using Acao = std::function<bool(QObject *watched, QEvent *event)>;

    FiltroEventos(QObject *parent, Acao acao) : QObject(parent), m_acao(std::move(acao)) {}

    void observa(QObject *objeto) { objeto->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override { return m_acao(watched, event); }

private:
    Acao m_acao;
};
