#include "crash/gui/KrlXWindowCapture.h"

#include "crash/KrlCrashHelper.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QRegion>
#include <QScreen>

#include <xcb/xcb.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace krl {

namespace {

template <class T>
using XReply = std::unique_ptr<T, decltype(&std::free)>;

template <class T>
XReply<T> Own(T* reply)
{
    return XReply<T>(reply, &std::free);
}

struct TXTopWindow {
    QRect rect;        // in root coordinates, border included
    bool owned = false; // belongs to one of the wanted processes
};

xcb_atom_t InternXAtom(xcb_connection_t* c, const char* name)
{
    auto reply = Own(xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, std::uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

int WindowPid(xcb_connection_t* c, xcb_window_t w, xcb_atom_t pidAtom)
{
    auto reply = Own(xcb_get_property_reply(c, xcb_get_property(c, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return 0;
    return int(*static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get())));
}

// The window or one of its descendants (a window manager's frame holds the
// program's window one or two levels down) carries one of the pids.
bool OwnedByAny(xcb_connection_t* c, xcb_window_t w, xcb_atom_t pidAtom, const std::set<int>& pids, int depth)
{
    if (pids.count(WindowPid(c, w, pidAtom)))
        return true;
    if (depth == 0)
        return false;
    auto tree = Own(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
    if (!tree)
        return false;
    const xcb_window_t* kids = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
        if (OwnedByAny(c, kids[i], pidAtom, pids, depth - 1))
            return true;
    return false;
}

// The root's viewable children of positive size, bottom to top.
std::vector<TXTopWindow> XTopWindows(xcb_connection_t* c, xcb_window_t root, const std::set<int>& pids)
{
    std::vector<TXTopWindow> windows;
    const xcb_atom_t pidAtom = InternXAtom(c, "_NET_WM_PID");
    auto tree = Own(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (!tree || pidAtom == XCB_ATOM_NONE)
        return windows;
    const xcb_window_t* kids = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    for (int i = 0; i < count; ++i) {
        auto attributes = Own(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, kids[i]), nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        auto geometry = Own(xcb_get_geometry_reply(c, xcb_get_geometry(c, kids[i]), nullptr));
        if (!geometry)
            continue;
        const int border = 2 * geometry->border_width;
        const QRect rect(geometry->x, geometry->y, geometry->width + border, geometry->height + border);
        if (rect.width() <= 0 && rect.height() <= 0)
            continue;
        windows.push_back({rect, OwnedByAny(c, kids[i], pidAtom, pids, 2)});
    }
    return windows;
}

QImage ComposeXWindows(const std::vector<TXTopWindow>& windows, xcb_window_t root, const QRect& rootRect)
{
    QRect box;
    QRegion visible;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (!windows[i].owned)
            continue;
        box |= windows[i].rect;
        QRegion part(windows[i].rect);
        for (std::size_t above = i + 1; above < windows.size(); ++above)
            part -= windows[above].rect;
        visible += part;
    }
    box &= rootRect;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (box.isEmpty() || !screen)
        return {};
    const QPixmap shot = screen->grabWindow(WId(root), box.x(), box.y(), box.width(), box.height());
    if (shot.isNull())
        return {};
    QImage image(box.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    // Nothing of them in sight: the whole box as it is.
    if (!visible.isEmpty())
        p.setClipRegion(visible.translated(-box.topLeft()));
    p.drawPixmap(0, 0, shot);
    return image;
}

} // namespace

QImage CaptureXWindowsOf(const std::set<int>& pids)
{
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (!c)
        return {};
    QImage image;
    if (!xcb_connection_has_error(c)) {
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screenNumber && it.rem > 0; ++i)
            xcb_screen_next(&it);
        if (it.rem > 0) {
            const xcb_screen_t* s = it.data;
            const std::vector<TXTopWindow> windows = XTopWindows(c, s->root, pids);
            image = ComposeXWindows(windows, s->root, QRect(0, 0, s->width_in_pixels, s->height_in_pixels));
        }
    }
    xcb_disconnect(c);
    return image;
}

void ReleaseXGrabsOnFatalSignal()
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    // The requests are written in the client's byte order, which xcb makes the machine's.
    if (!c || xcb_connection_has_error(c) || std::endian::native != std::endian::little) {
        SetFatalSignalWrite(-1, nullptr, 0);
        return;
    }
    // Plain requests written straight to the socket: the crashed process may
    // hold xcb's lock. Core UngrabPointer and UngrabKeyboard (time 0, now),
    // then the XInput 2 ungrab of the core pointer and keyboard (devices 2
    // and 3), which Qt grabs the mouse with.
    std::vector<std::uint8_t> bytes{27, 0, 2, 0, 0, 0, 0, 0, 32, 0, 2, 0, 0, 0, 0, 0};
    static const char name[] = "XInputExtension";
    auto input = Own(xcb_query_extension_reply(c, xcb_query_extension(c, sizeof name - 1, name), nullptr));
    if (input && input->present)
        for (const std::uint8_t device : {2, 3})
            bytes.insert(bytes.end(), {input->major_opcode, 52, 3, 0, 0, 0, 0, 0, device, 0, 0, 0});
    SetFatalSignalWrite(xcb_get_file_descriptor(c), bytes.data(), bytes.size());
}

} // namespace krl
