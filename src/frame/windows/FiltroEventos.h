#pragma once

#include <QEvent>
#include <QObject>
#include <functional>

// Runs a handler for the events of the objects it watches (installed on them, or on the whole
// application). The base window's key preview is one: the window itself is never the application's
// filter, so a window's own eventFilter sees only the events of the editors it installed itself on,
// once each.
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
