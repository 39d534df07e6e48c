#pragma once

#include <xcb/xcb.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The benchmark's view of the X server: it presses keys and clicks with XTEST,
// sees every repaint of every top-level window with DAMAGE, and stands in for
// a window manager by giving the keyboard focus to each window that appears
// (and back to the one below when it goes). Times are CLOCK_MONOTONIC seconds
// taken as each event is read.
class XDisplay {
public:
    struct Rect {
        int x = 0, y = 0, w = 0, h = 0;
        bool intersects(const Rect& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
    };
    struct Damage {
        double at;
        xcb_window_t window;
        Rect area;
    };
    struct Window {
        xcb_window_t id = 0;
        std::string name;
        bool mapped = false;
        double mappedAt = 0;
    };

    XDisplay();
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // Empty when all is well, else why the display cannot serve the benchmark.
    const std::string& error() const { return error_; }

    // Reads X events until the deadline, or until `done` says so, and serves
    // the descriptor given to `watch` meanwhile. Returns whether `done` became true.
    bool waitUntil(double deadline, const std::function<bool()>& done = {});
    // Other descriptors to watch while waiting (the simulator's byte log, the
    // console's control socket).
    void watch(int fd, std::function<void()> onReadable);
    void unwatch(int fd);

    // Presses and releases a key (a keysym), with Alt held when asked; gives
    // the moment the press went to the server.
    double key(unsigned keysym, bool alt = false, bool shift = false);
    void click(xcb_window_t window, int x, int y);

    // The mapped top-level window with this exact name, or 0.
    xcb_window_t findMapped(const std::string& name) const;
    // The names of the mapped top-level windows, the topmost last: what the
    // screen showed when something went wrong.
    std::string mappedNames() const;
    const Window* window(xcb_window_t id) const;
    Rect geometry(xcb_window_t window);
    const std::vector<Damage>& damages() const { return damages_; }
    void forgetDamages() { damages_.clear(); }

private:
    void handle(xcb_generic_event_t* event, double at);
    void track(xcb_window_t window);
    void focusTopmost();
    std::string nameOf(xcb_window_t window);
    xcb_keycode_t keycodeFor(unsigned keysym);
    void fakeKey(xcb_keycode_t code, bool press);

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    std::string error_;
    std::uint8_t damageEvent_ = 0;
    std::map<xcb_window_t, Window> windows_;
    std::vector<xcb_window_t> stacking_;  // mapped windows, oldest first
    std::vector<Damage> damages_;
    std::map<unsigned, xcb_keycode_t> keycodes_;
    std::vector<std::pair<int, std::function<void()>>> watched_;
};
