#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

// A web page that is never shown, driven the way a user would drive it: what the inventory import
// from ANVISA's site needs of a browser. Frames are counted from 0 in the page's frame collection;
// a field is an element of the first form of its frame, found by name. Every wait lasts at most
// the time-out and calls the tick about every half second (the window's progress marks).
class NavegadorOculto
{
public:
    struct Opcao
    {
        QString texto;
        QString valor;
    };

    // The largest page read: an inventory of thousands of batches is a few megabytes, and a page
    // of hundreds would cost the program minutes and gigabytes to take in.
    static constexpr qsizetype TamanhoMaximo = 32 << 20;

    // What a page holds after its load.
    struct Documento
    {
        QString tipo; // the document's content type ("text/html", "text/xml", ...)
        bool temCorpo = false;
        QString textoCorpo;        // the body's rendered text (an HTML page)
        QByteArray bytes;          // the page as served (an XML document)
        bool grandeDemais = false; // the text or the bytes pass TamanhoMaximo: neither is given
    };

    virtual ~NavegadorOculto();

    // Stops a load in progress, loads `endereco` and waits for the page and its frames to complete.
    // False when they do not complete within the time-out.
    virtual bool carrega(const QString &endereco) = 0;
    // Waits for the page and its frames to complete, a navigation the last click started included.
    virtual bool aguardaCompleto() = 0;
    // Whether the first form of frame `frame` holds an element named `nome`.
    virtual bool temCampo(int frame, const QString &nome) = 0;
    // Sets the value of that element as an input's value; false when it is not there.
    virtual bool preenche(int frame, const QString &nome, const QString &valor) = 0;
    // Clicks that element, running what the page runs on the click; false when it is not there.
    virtual bool clica(int frame, const QString &nome) = 0;
    // The options of that list, in order (empty when it has none or is not there).
    virtual QList<Opcao> opcoes(int frame, const QString &nome) = 0;
    // Selects the first option of that list whose text is `texto`, every other option unselected.
    virtual bool escolhe(int frame, const QString &nome, const QString &texto) = 0;
    // The top page's document.
    virtual Documento documento() = 0;

    // The longest wait, in milliseconds.
    void defineTempoEspera(int ms) { m_tempoEspera = ms; }
    int tempoEspera() const { return m_tempoEspera; }
    void defineTique(std::function<void()> tique) { m_tique = std::move(tique); }
    void tique() const
    {
        if (m_tique)
            m_tique();
    }

    // The program's hidden page (null where no browser engine was installed: most tests).
    using Fabrica = std::function<std::unique_ptr<NavegadorOculto>()>;
    static Fabrica &fabrica();
    static std::unique_ptr<NavegadorOculto> cria();
    // Why the program has no hidden page (empty when it has one or none was installed).
    static QString &recusa();

private:
    int m_tempoEspera = 50000;
    std::function<void()> m_tique;
};
