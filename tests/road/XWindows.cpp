/*
 * Reads the X server through a short-lived XCB connection per call. Each function connects to the
 * default display, reads one thing and disconnects: a root property of window ids, a window's
 * frame, the screen size or a window's map state. WindowManager starts openbox if it is found on
 * the path and waits up to a minute for it to name a check window on the root. It then records
 * whether WindowManagerFramesWindows succeeds. Running needs that result and a check window that
 * still exists. The destructor terminates the process and kills it if it has not ended within five
 * seconds.
 */
#include "XWindows.h"

#include "WindowManagerReady.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

namespace {

// The atom of a name; XCB_ATOM_NONE when the server has none.
xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    // Stays XCB_ATOM_NONE when there is no reply. The 1 passed as only_if_exists means an unknown
    // name gets no atom created for it.
    xcb_atom_t atom = XCB_ATOM_NONE;
    if (xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(std::strlen(name)), name), nullptr)) {
        atom = reply->atom;
        std::free(reply);
    }
    return atom;
}

xcb_window_t RootOf(xcb_connection_t* c)
{
    // The root of the setup's first screen.
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

} // namespace

QStringList RootWindowList(const char* property)
{
    QStringList ids;
    // Uses the display named by the environment. The connection is released on every path,
    // including one that reports an error.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (!xcb_connection_has_error(c)) {
        if (const xcb_atom_t atom = Atom(c, property); atom != XCB_ATOM_NONE) {
            if (xcb_get_property_reply_t* value = xcb_get_property_reply(
                    c, xcb_get_property(c, 0, RootOf(c), atom, XCB_ATOM_WINDOW, 0, 4096), nullptr)) {
                const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(value));
                // The value length is in bytes, so 12 bytes give 3 window ids.
                for (int i = 0; i < xcb_get_property_value_length(value) / 4; ++i)
                    ids << QString::number(windows[i]);
                std::free(value);
            }
        }
    }
    xcb_disconnect(c);
    return ids;
}

QRect FrameOnScreen(unsigned long window)
{
    QRect frame;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (!xcb_connection_has_error(c)) {
        const auto id = xcb_window_t(window);
        xcb_get_property_reply_t* extents = nullptr;
        if (const xcb_atom_t atom = Atom(c, "_NET_FRAME_EXTENTS"); atom != XCB_ATOM_NONE)
            extents = xcb_get_property_reply(c, xcb_get_property(c, 0, id, atom, XCB_ATOM_CARDINAL, 0, 4), nullptr);
        xcb_translate_coordinates_reply_t* at =
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, RootOf(c), 0, 0), nullptr);
        xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
        // The extents must hold four 32-bit values, 16 bytes, and all three replies must have
        // arrived; otherwise a null QRect is returned.
        if (extents && xcb_get_property_value_length(extents) == 16 && at && size) {
            // Left, right, top and bottom.
            const auto* e = static_cast<const std::uint32_t*>(xcb_get_property_value(extents));
            // A window at (100, 50), 400 × 300, with extents 2, 2, 24, 2 gives a frame at (98,
            // 26), 404 × 326.
            frame = QRect(at->dst_x - int(e[0]), at->dst_y - int(e[2]), size->width + int(e[0] + e[1]),
                          size->height + int(e[2] + e[3]));
        }
        // Each reply may be null here; std::free does nothing with a null pointer.
        std::free(extents);
        std::free(at);
        std::free(size);
    }
    xcb_disconnect(c);
    return frame;
}

QSize XScreenSize()
{
    QSize screen;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (!xcb_connection_has_error(c)) {
        const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        screen = QSize(s->width_in_pixels, s->height_in_pixels);
    }
    xcb_disconnect(c);
    return screen;
}

bool XWindowViewable(unsigned long window)
{
    bool viewable = false;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (!xcb_connection_has_error(c)) {
        if (xcb_get_window_attributes_reply_t* a =
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, xcb_window_t(window)), nullptr)) {
            // Viewable only in that map state; a mapped window with an unmapped ancestor does not
            // count.
            viewable = a->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(a);
        }
    }
    xcb_disconnect(c);
    return viewable;
}

WindowManager::WindowManager()
{
    // Without openbox on the path, nothing is started and framing_ stays false, so Running is
    // false.
    if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
        return;
    wm_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    wm_.start(QStringLiteral("openbox"), {});
    QElapsedTimer waited;
    waited.start();
    // Polls every 50 ms and gives up after 60 s.
    while (!Named() && waited.elapsed() < 60000)
        QThread::msleep(50);
    // Named, it may still pass over a window mapped while it starts up.
    framing_ = Named() && WindowManagerFramesWindows(nullptr);
}

WindowManager::~WindowManager()
{
    if (wm_.state() != QProcess::NotRunning) {
        wm_.terminate();
        // Waits 5 s after terminate before killing the process.
        if (!wm_.waitForFinished(5000)) {
            wm_.kill();
            wm_.waitForFinished();
        }
    }
}

bool WindowManager::Running() const { return framing_ && Named(); }

bool WindowManager::Named() const
{
    // The root window names the manager's check window; a manager that ended
    // leaves the name of a window that is gone.
    const QStringList check = RootWindowList("_NET_SUPPORTING_WM_CHECK");
    if (check.isEmpty())
        return false;
    bool exists = false;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (!xcb_connection_has_error(c)) {
        if (xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
                c, xcb_get_window_attributes(c, xcb_window_t(check.first().toUInt())), nullptr)) {
            exists = true;
            std::free(attributes);
        }
    }
    xcb_disconnect(c);
    return exists;
}
