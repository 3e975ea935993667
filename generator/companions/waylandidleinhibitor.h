#pragma once
// Screensaver suppression on Wayland compositors that have no freedesktop screensaver
// service (sway and the other wlroots desktops): an idle inhibitor of the idle-inhibit
// protocol on the main window's surface while suppression is wanted. The compositor
// honours it while that surface is visible, which the main window is while it plays.

#include "generator/companions/screensaverinhibitor.h"

#include <memory>

struct wl_display;
struct wl_event_queue;
struct wl_registry;
struct zwp_idle_inhibit_manager_v1;
struct zwp_idle_inhibitor_v1;

namespace varnel::companions {

class WaylandIdleInhibitor : public ScreensaverInhibitor {
public:
    // Null unless the application runs on Wayland and its compositor offers the
    // idle-inhibit manager.
    static std::unique_ptr<WaylandIdleInhibitor> create(QWidget& mainWindow);
    ~WaylandIdleInhibitor() override;

    void update(bool outputActive, bool optionChecked) override;

    WaylandIdleInhibitor(const WaylandIdleInhibitor&) = delete;
    WaylandIdleInhibitor& operator=(const WaylandIdleInhibitor&) = delete;

private:
    WaylandIdleInhibitor(QWidget& mainWindow, wl_display* display, wl_event_queue* queue,
                         wl_registry* registry, zwp_idle_inhibit_manager_v1* manager);
    void release();

    QWidget& m_mainWindow;
    wl_display* m_display;
    wl_event_queue* m_queue;
    wl_registry* m_registry;
    zwp_idle_inhibit_manager_v1* m_manager;
    zwp_idle_inhibitor_v1* m_inhibitor = nullptr;
};

} // namespace varnel::companions
