/*
 * Finds the owner through the native window handle, which is null until the widget has a native
 * window.
 */
#include "appkit/windowplacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace varnel::appkit {

QScreen* ownerScreen(const QWidget& window)
{
    const QWindow* native = window.windowHandle();
    const QWindow* owner = native ? native->transientParent() : nullptr;
    if (owner && owner->isVisible() && owner->screen())
        return owner->screen();
    return QGuiApplication::primaryScreen();
}

void centreOnOwnerScreen(QWidget& window)
{
    // Subtracting the window's own centre turns the target centre into a top left corner: (959,
    // 519) less (199, 149) puts a 400 by 300 window at (760, 370).
    if (const QScreen* screen = ownerScreen(window))
        window.move(screen->availableGeometry().center() - window.rect().center());
}

bool onOwnerScreen(const QWidget& window)
{
    const QScreen* screen = ownerScreen(window);
    return screen && screen->geometry().contains(window.frameGeometry().center());
}

} // namespace varnel::appkit
