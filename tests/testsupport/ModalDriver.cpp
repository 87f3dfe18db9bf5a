/*
 * Every 20 ms, looks at the active modal window; one not yet handled and reported ready has its
 * name recorded and then its action run. m_handled keeps a guard per window handled, so each
 * window is acted on only once, even while it stays open. A window with no action registered fails
 * the test and is rejected.
 */
#include "testsupport/ModalDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QtTest>

ModalDriver::ModalDriver()
{
    // The timer fires only while an event loop runs, such as the one a modal dialog's exec()
    // starts.
    m_timer.setInterval(20);
    connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
    m_timer.start();
}

ModalDriver::~ModalDriver() = default;

ModalDriver &ModalDriver::on(const QString &objectName, Action action, Ready ready)
{
    m_actions.insert(objectName, std::move(action));
    if (ready)
        m_ready.insert(objectName, std::move(ready));
    return *this;
}

ModalDriver::Action ModalDriver::click(const QString &button)
{
    return [button](QWidget *w) {
        auto *b = w->findChild<QAbstractButton *>(button);
        QVERIFY2(b, qPrintable("no button " + button + " on " + w->objectName()));
        b->click();
    };
}

ModalDriver::Action ModalDriver::reject()
{
    return [](QWidget *w) {
        if (auto *d = qobject_cast<QDialog *>(w))
            d->done(QDialog::Rejected);
        else
            w->close();
    };
}

void ModalDriver::stop() { m_timer.stop(); }

void ModalDriver::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    for (const QPointer<QWidget> &h : m_handled)
        if (h == modal)
            return;
    // A window that is not ready yet is not recorded, so it is checked again on the next tick.
    if (const Ready ready = m_ready.value(modal->objectName()); ready && !ready(modal))
        return;
    m_handled << modal;
    m_seen << modal->objectName();
    const Action action = m_actions.value(modal->objectName());
    if (!action) {
        QTest::qFail(qPrintable("unexpected modal window " + modal->objectName()), __FILE__, __LINE__);
        // Rejecting the window ends its modal loop, so the test goes on after the failure instead
        // of hanging.
        reject()(modal);
        return;
    }
    action(modal);
}
