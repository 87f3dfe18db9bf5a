#pragma once

#include "sngpc/NavegadorOculto.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class QWebEnginePage;
class QWebEngineProfile;

// The hidden page on Qt WebEngine: a page that no view ever shows, in a private profile of its own
// (its cookies, and so the login on the site, live only as long as the object). Pages, frames and
// fields are reached through the page's own script engine.
class NavegadorOcultoWeb : public NavegadorOculto
{
public:
    NavegadorOcultoWeb();
    ~NavegadorOcultoWeb() override;

    bool carrega(const QString &endereco) override;
    bool aguardaCompleto() override;
    bool temCampo(int frame, const QString &nome) override;
    bool preenche(int frame, const QString &nome, const QString &valor) override;
    bool clica(int frame, const QString &nome) override;
    QList<Opcao> opcoes(int frame, const QString &nome) override;
    bool escolhe(int frame, const QString &nome, const QString &texto) override;
    Documento documento() override;

private:
    // Runs the event loop until `pronto` holds or the time-out passes, ticking every half second.
    bool espera(const std::function<bool()> &pronto);
    // Runs `script` in the page and waits for its value (invalid when none came in time).
    QVariant js(const QString &script);
    // `corpo` run on the field `nome` of frame `frame` (bound to `e`, null when it is not there).
    QVariant noCampo(int frame, const QString &nome, const QString &corpo);
    // [every document complete, some document loaded since the last marking].
    std::pair<bool, bool> estado();

    std::unique_ptr<QWebEngineProfile> m_perfil;
    QWebEnginePage *m_pagina = nullptr;
    int m_inicios = 0;          // loads of the top page started
    int m_terminadoDe = -1;     // the load whose end came last
    bool m_ultimaOk = false;
    int m_pedidos = 0;          // navigations asked of any frame
    int m_pedidosNoClique = -1; // m_pedidos when the last click ran; -1: no click since
    bool m_aguardaNavegacao = false;
};
