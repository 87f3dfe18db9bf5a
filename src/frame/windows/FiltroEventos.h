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

    // Ends the filters `dono` owns, `exceto` excepted. A window calls it in its own destructor: its
    // filters are children that Qt would delete only after the window's members are gone, while the
    // Hide and Destroy events of its editors still reach actions that read those members.
    static void encerraEm(QObject *dono, const QObject *exceto = nullptr)
    {
        const QObjectList filhos = dono->children();
        for (QObject *filho : filhos)
            if (filho != exceto && dynamic_cast<FiltroEventos *>(filho))
                delete filho;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override { return m_acao(watched, event); }

private:
    Acao m_acao;
};
