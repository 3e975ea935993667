#include "generator/shell/ownedwindow.h"

#include <QApplication>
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
        if (QWidget* blocker = blockerOf(*window)) {
            // After the activation has run its course.
            QTimer::singleShot(0, blocker, [blocker = QPointer<QWidget>(blocker)] {
                if (blocker && blocker->isVisible())
                    showAnew(*blocker);
            });
        }
        return false;
    }

private:
    // Only the native window is unmapped and mapped again: the widget stays shown, so
    // that a box's modal loop goes on. The compositor places the new window on top and
    // gives it the focus, as it does for every new window.
    static void showAnew(QWidget& blocker)
    {
        QWindow* window = blocker.windowHandle();
        QPlatformWindow* native = window ? window->handle() : nullptr;
        if (!native)
            return;
        native->setVisible(false);
        native->setVisible(true);
    }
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
