/*
 * Holds off the compositor's idleness through the idle-inhibit protocol, over the Wayland
 * connection Qt already has. Creation binds the protocol's manager during one roundtrip on a
 * private queue and returns null where the platform or the protocol is lacking. From then on a
 * single inhibitor object on the main window's surface exists or not as the conditions change, and
 * its pointer is the only record of that state.
 */
#include "generator/companions/waylandidleinhibitor.h"

#include "idle-inhibit-unstable-v1-client-protocol.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include <cstring>

namespace varnel::companions {

namespace {

void* nativeResource(const char* name, QWindow* window)
{
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (!native)
        return nullptr;
    return window ? native->nativeResourceForWindow(name, window)
                  : native->nativeResourceForIntegration(name);
}

// The data pointer leads to a local variable of create, so this may run only during the roundtrip
// there; the queue must not be dispatched once create has returned.
void announced(void* data, wl_registry* registry, uint32_t name, const char* interface,
               uint32_t /*version*/)
{
    if (std::strcmp(interface, zwp_idle_inhibit_manager_v1_interface.name) == 0)
        *static_cast<zwp_idle_inhibit_manager_v1**>(data) =
            static_cast<zwp_idle_inhibit_manager_v1*>(
                wl_registry_bind(registry, name, &zwp_idle_inhibit_manager_v1_interface, 1));
}

// Does nothing but has to exist, since libwayland aborts when an event meets a null listener
// entry.
void removed(void* /*data*/, wl_registry* /*registry*/, uint32_t /*name*/) {}

const wl_registry_listener kRegistryListener = {announced, removed};

} // namespace

std::unique_ptr<WaylandIdleInhibitor> WaylandIdleInhibitor::create(QWidget& mainWindow)
{
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return nullptr;
    auto* display = static_cast<wl_display*>(nativeResource("wl_display", nullptr));
    if (!display)
        return nullptr;
    // Our own queue, so that Qt's dispatching never sees our objects and ours never
    // runs Qt's handlers.
    wl_event_queue* queue = wl_display_create_queue(display);
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    // A new object inherits the queue of the proxy that creates it. Setting the queue on a wrapper
    // puts the registry, and the manager bound from it, on our queue without moving the display
    // itself.
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
    wl_registry* registry = wl_display_get_registry(wrapper);
    wl_proxy_wrapper_destroy(wrapper);
    zwp_idle_inhibit_manager_v1* manager = nullptr;
    wl_registry_add_listener(registry, &kRegistryListener, &manager);
    // The compositor announces its globals before it answers the roundtrip, so a manager still
    // null afterwards means the protocol is not offered.
    wl_display_roundtrip_queue(display, queue);
    if (!manager) {
        wl_registry_destroy(registry);
        wl_event_queue_destroy(queue);
        return nullptr;
    }
    return std::unique_ptr<WaylandIdleInhibitor>(
        new WaylandIdleInhibitor(mainWindow, display, queue, registry, manager));
}

WaylandIdleInhibitor::WaylandIdleInhibitor(QWidget& mainWindow, wl_display* display,
                                           wl_event_queue* queue, wl_registry* registry,
                                           zwp_idle_inhibit_manager_v1* manager)
    : m_mainWindow(mainWindow), m_display(display), m_queue(queue), m_registry(registry),
      m_manager(manager)
{}

WaylandIdleInhibitor::~WaylandIdleInhibitor()
{
    release();
    zwp_idle_inhibit_manager_v1_destroy(m_manager);
    wl_registry_destroy(m_registry);
    wl_display_flush(m_display);
    // The queue goes last, after the objects attached to it. The display is only flushed, as the
    // connection belongs to Qt.
    wl_event_queue_destroy(m_queue);
}

void WaylandIdleInhibitor::update(bool outputActive, bool optionChecked)
{
    if (!(outputActive && optionChecked)) {
        release();
        return;
    }
    // Repeated calls with both conditions true keep the existing object; overwriting the pointer
    // would lose the means to destroy it.
    if (m_inhibitor)
        return;
    // The surface exists while the window is shown; a hidden window cannot hold the
    // compositor's idleness off, and the next change of the conditions tries again.
    auto* surface =
        static_cast<wl_surface*>(nativeResource("surface", m_mainWindow.windowHandle()));
    if (!surface)
        return;
    m_inhibitor = zwp_idle_inhibit_manager_v1_create_inhibitor(m_manager, surface);
    wl_display_flush(m_display);
}

void WaylandIdleInhibitor::release()
{
    if (!m_inhibitor)
        return;
    zwp_idle_inhibitor_v1_destroy(m_inhibitor);
    // Cleared so that a later release, the destructor's included, does not destroy the object
    // twice.
    m_inhibitor = nullptr;
    wl_display_flush(m_display);
}

} // namespace varnel::companions
