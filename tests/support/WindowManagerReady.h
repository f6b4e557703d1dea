#pragma once
// Whether a window manager takes new windows into its frames. A manager names
// itself on the root window while it still starts up, and a window mapped in
// that moment can stay unmanaged for good (openbox does so now and then when
// it starts on a busy machine): a test waits for a window it frames instead.

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

// True once the window manager of `display` (nullptr: $DISPLAY) has framed a
// small window mapped for the purpose (removed again); false after `ms`
// milliseconds. A window it passes over is replaced by a new one each second.
inline bool WindowManagerFramesWindows(const char* display, int ms = 60000)
{
    using Clock = std::chrono::steady_clock;
    xcb_connection_t* c = xcb_connect(display, nullptr);
    bool framed = false;
    if (!xcb_connection_has_error(c)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
        while (!framed && Clock::now() < deadline) {
            const xcb_window_t probe = xcb_generate_id(c);
            xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 16, 16, 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
            xcb_map_window(c, probe);
            const Clock::time_point next = std::min(deadline, Clock::now() + std::chrono::seconds(1));
            while (!framed && Clock::now() < next) {
                if (xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, probe), nullptr)) {
                    framed = tree->parent != tree->root;
                    std::free(tree);
                }
                if (!framed)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            xcb_destroy_window(c, probe);
            xcb_flush(c);
        }
    }
    xcb_disconnect(c);
    return framed;
}
