#include "crash/gui/KrlXWindowCapture.h"

#include "crash/KrlCrashHelper.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QRegion>
#include <QScreen>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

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

// The root's viewable children of positive size, bottom to top; InputOnly
// windows draw nothing and are left out.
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
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
            attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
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

// The picture of the box around the windows; `origin` gets its top left on the screen.
QImage ComposeXWindows(const std::vector<TXTopWindow>& windows, xcb_window_t root, const QRect& rootRect,
                       QPoint* origin)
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
    // The X server's pixels, whatever Qt's scale: the whole root (a part would
    // be asked in Qt's scaled coordinates), the box cut out of it.
    QImage pixels = screen->grabWindow(WId(root)).toImage();
    if (pixels.isNull())
        return {};
    pixels.setDevicePixelRatio(1);
    QImage image(box.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    *origin = box.topLeft();
    QPainter p(&image);
    // Nothing of them in sight: the whole box as it is.
    if (!visible.isEmpty())
        p.setClipRegion(visible.translated(-box.topLeft()));
    p.drawImage(QPoint(0, 0), pixels, box);
    return image;
}

// The root window of the connection's default screen; 0 when there is none.
xcb_window_t DefaultRoot(xcb_connection_t* c, int screenNumber)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem > 0; ++i)
        xcb_screen_next(&it);
    return it.rem > 0 ? it.data->root : 0;
}

// The cursor the server shows, with its hot spot at the pointer: false when
// the server has no XFixes.
bool DrawServerCursor(xcb_connection_t* c, QPainter& p, const QPoint& origin)
{
    const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!fixes || !fixes->present)
        return false;
    // The server answers cursor requests only to a client that told its version.
    auto version = Own(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
    if (!version || version->major_version < 1)
        return false;
    auto cursor = Own(xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr));
    if (!cursor || cursor->width == 0 || cursor->height == 0 ||
        xcb_xfixes_get_cursor_image_cursor_image_length(cursor.get()) < int(cursor->width) * int(cursor->height))
        return false;
    // Premultiplied ARGB, one 32-bit word per pixel.
    const QImage picture(reinterpret_cast<const uchar*>(xcb_xfixes_get_cursor_image_cursor_image(cursor.get())),
                         cursor->width, cursor->height, int(cursor->width) * 4, QImage::Format_ARGB32_Premultiplied);
    p.drawImage(QPoint(cursor->x - cursor->xhot, cursor->y - cursor->yhot) - origin, picture);
    return true;
}

// A plain arrow, black edged and white inside, its tip at the pointer.
bool DrawArrowAtPointer(xcb_connection_t* c, xcb_window_t root, QPainter& p, const QPoint& origin)
{
    auto pointer = Own(xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr));
    if (!pointer || !pointer->same_screen)
        return false;
    static const QPoint shape[] = {{0, 0}, {0, 16}, {4, 12}, {7, 19}, {9, 18}, {6, 11}, {11, 11}};
    QPolygon arrow;
    for (const QPoint& corner : shape)
        arrow << corner;
    arrow.translate(QPoint(pointer->root_x, pointer->root_y) - origin);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawPolygon(arrow);
    return true;
}

} // namespace

void DrawXCursor(QImage& image, const QPoint& origin)
{
    if (image.isNull())
        return;
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (!c)
        return;
    if (!xcb_connection_has_error(c))
        if (const xcb_window_t root = DefaultRoot(c, screenNumber)) {
            QPainter p(&image);
            if (!DrawServerCursor(c, p, origin))
                DrawArrowAtPointer(c, root, p, origin);
        }
    xcb_disconnect(c);
}

QImage CaptureXWindowsOf(const std::set<int>& pids)
{
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (!c)
        return {};
    QImage image;
    QPoint origin;
    if (!xcb_connection_has_error(c)) {
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screenNumber && it.rem > 0; ++i)
            xcb_screen_next(&it);
        if (it.rem > 0) {
            const xcb_screen_t* s = it.data;
            const std::vector<TXTopWindow> windows = XTopWindows(c, s->root, pids);
            image = ComposeXWindows(windows, s->root, QRect(0, 0, s->width_in_pixels, s->height_in_pixels), &origin);
        }
    }
    xcb_disconnect(c);
    DrawXCursor(image, origin);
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
