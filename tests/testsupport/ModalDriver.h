#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>

class QWidget;

// Drives the modal windows the code under test opens. Each expected window, by object name, gets
// an action, run once per window when it becomes the active modal window; the driver records the
// names in the order the windows came. A window nobody expected fails the running test and is
// rejected, so the test does not hang on it. It watches from construction to destruction (or
// stop()). A window that must finish something first (a preview building its pages) is handled once
// `ready` says so.
//
//     ModalDriver janelas;
//     janelas.on("fTermo_Uso", ModalDriver::click("btnConcordo"));
//     janelas.on<TfLogin>("fLogin", [](TfLogin *l) { l->edtCpf->setText("..."); l->btnEntrar->click(); });
//     ... run the code ...
//     QCOMPARE(janelas.seen(), QStringList({"fTermo_Uso", "fLogin"}));
class ModalDriver : public QObject
{
public:
    using Action = std::function<void(QWidget *)>;
    using Ready = std::function<bool(QWidget *)>;

    ModalDriver();
    ~ModalDriver() override;

    ModalDriver &on(const QString &objectName, Action action, Ready ready = {});
    template <typename W, typename F>
    ModalDriver &on(const QString &objectName, F action)
    {
        return on(objectName, Action([action](QWidget *w) { action(dynamic_cast<W *>(w)); }));
    }
    template <typename W, typename F, typename R>
    ModalDriver &on(const QString &objectName, F action, R ready)
    {
        return on(objectName, Action([action](QWidget *w) { action(dynamic_cast<W *>(w)); }),
                  Ready([ready](QWidget *w) { return ready(dynamic_cast<W *>(w)); }));
    }

    // Common actions: click the child button named `button`; close the dialog with Rejected.
    static Action click(const QString &button);
    static Action reject();

    // Names of the windows handled, in order (unexpected ones included).
    const QStringList &seen() const { return m_seen; }
    void stop();

private:
    void poll();

    QTimer m_timer;
    QHash<QString, Action> m_actions;
    QHash<QString, Ready> m_ready;
    QStringList m_seen;
    QList<QPointer<QWidget>> m_handled;
};
