#include "generator/shell/ownedwindow.h"

#include "appkit/compositor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformwindow.h>

namespace varnel::shell {

void setOwnerWindow(QWidget& window, QWidget& owner)
{
    // The native windows are made now, so that the link holds from the first showing on.
    owner.winId();
    window.winId();
    window.windowHandle()->setTransientParent(owner.windowHandle());
    window.setAttribute(Qt::WA_QuitOnClose, false);
}

namespace {

// The window that blocks `window`: the modal box that is up, or else a shown window that
// `window` owns while `window` itself is disabled.
QWidget* blockerOf(QWidget& window)
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal == &window ? nullptr : modal;
    if (window.isEnabled())
        return nullptr;
    for (QWidget* candidate : QApplication::topLevelWidgets()) {
        if (candidate != &window && candidate->isVisible() && candidate->isEnabled() &&
            candidate->windowHandle() &&
            candidate->windowHandle()->transientParent() == window.windowHandle())
            return candidate;
    }
    return nullptr;
}

class BlockingWindowKeeper : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::WindowActivate)
            return false;
        auto* window = qobject_cast<QWidget*>(watched);
        if (!window || !window->isWindow())
            return false;
        if (window == m_reshown) {
            m_reshown = nullptr;
            return false;
        }
        QWidget* blocker = blockerOf(*window);
        // While a window shown anew is on its way back, the compositor hands the focus to
        // the window below for a moment: that is no click of the user's, and answering
        // it would show the blocking window anew over and over.
        if (!blocker || onItsWayBack(blocker))
            return false;
        // After the activation has run its course: Qt has asked the compositor to
        // activate the clicked window, and the request is answered while that window
        // still has the focus, or it would be marked as wanting attention once the
        // blocking window has taken the focus back.
        QTimer::singleShot(0, blocker, [this, blocker = QPointer<QWidget>(blocker)] {
            appkit::catchUpWithCompositor();
            if (blocker && blocker->isVisible() && !onItsWayBack(blocker))
                showAnew(*blocker);
        });
        return false;
    }

private:
    // How long a window shown anew may take to come back before a new activation of
    // the window it blocks counts as the user's again.
    static constexpr qint64 kReturnMs = 1000;

    bool onItsWayBack(const QWidget* blocker) const
    {
        return blocker == m_reshown && m_sinceReshown.elapsed() < kReturnMs;
    }

    // Only the native window is unmapped and mapped again: the widget stays shown, so
    // that a box's modal loop goes on. The compositor places the new window on top and
    // gives it the focus, as it does for every new window.
    void showAnew(QWidget& blocker)
    {
        QWindow* window = blocker.windowHandle();
        QPlatformWindow* native = window ? window->handle() : nullptr;
        if (!native)
            return;
        m_reshown = &blocker;
        m_sinceReshown.start();
        native->setVisible(false);
        native->setVisible(true);
    }

    QPointer<QWidget> m_reshown;
    QElapsedTimer m_sinceReshown;
};

} // namespace

void keepBlockingWindowsReachable()
{
    // X11 window managers keep a transient window above its owner themselves.
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    qApp->installEventFilter(new BlockingWindowKeeper(qApp));
}

} // namespace varnel::shell
