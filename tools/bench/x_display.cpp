/*
 * Connects to the X display, checks for DAMAGE and XTEST, and selects substructure notifications
 * on the root so top-level windows are seen from their creation. waitUntil drains queued X events
 * through handle, stamping each with the monotonic time it is read, then polls the X socket with
 * the watched descriptors. handle keeps the shared state: windows_ by id, stacking_ in mapping
 * order and the damage list, and moves the focus on each map or unmap. key and click send XTEST
 * input and flush it at once.
 */
#include "x_display.h"

#include "monotonic.h"

#include <xcb/damage.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <poll.h>

namespace {

constexpr unsigned KEYSYM_ALT_L = 0xffe9;
constexpr unsigned KEYSYM_SHIFT_L = 0xffe1;

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <typename T> Reply<T> reply(T* r) { return Reply<T>(r, &std::free); }

} // namespace

XDisplay::XDisplay()
{
    // On failure xcb still returns a connection object in an error state, so the destructor's
    // disconnect holds after either early return below.
    connection_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection_)) {
        error_ = "cannot connect to the X display (DISPLAY)";
        return;
    }
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    const auto* damage = xcb_get_extension_data(connection_, &xcb_damage_id);
    const auto* xtest = xcb_get_extension_data(connection_, &xcb_test_id);
    if (!damage || !damage->present || !xtest || !xtest->present) {
        error_ = "the X server lacks the DAMAGE or XTEST extension";
        return;
    }
    damageEvent_ = damage->first_event + XCB_DAMAGE_NOTIFY;
    // The DAMAGE protocol expects a version query before its other requests; the reply itself is
    // freed unread.
    free(xcb_damage_query_version_reply(connection_, xcb_damage_query_version(connection_, 1, 1), nullptr));
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
}

XDisplay::~XDisplay()
{
    xcb_disconnect(connection_);
}

void XDisplay::watch(int fd, std::function<void()> onReadable)
{
    watched_.emplace_back(fd, std::move(onReadable));
}

void XDisplay::unwatch(int fd)
{
    std::erase_if(watched_, [fd](const auto& watched) { return watched.first == fd; });
}

bool XDisplay::waitUntil(double deadline, const std::function<bool()>& done)
{
    for (;;) {
        // Queued events are drained before done is asked, so the test sees every change read so
        // far; the X socket is fds[0] and watched descriptor i is fds[i + 1].
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            handle(event, monotonicNow());
            free(event);
        }
        if (done && done())
            return true;
        const double left = deadline - monotonicNow();
        if (left <= 0 || xcb_connection_has_error(connection_))
            return false;
        std::vector<pollfd> fds = {{xcb_get_file_descriptor(connection_), POLLIN, 0}};
        for (const auto& watched : watched_)
            fds.push_back({watched.first, POLLIN, 0});
        // The timeout rounds up to whole milliseconds: 0.0004 s left waits 1 ms instead of
        // spinning; on expiry the loop comes back, finds no time left and returns false.
        const int ready = poll(fds.data(), fds.size(), int(std::ceil(left * 1000)));
        // Served from a copy: a callback may change what is watched.
        const auto watched = watched_;
        for (std::size_t i = 0; ready > 0 && i < watched.size(); ++i)
            if (fds[i + 1].revents & (POLLIN | POLLHUP))
                watched[i].second();
    }
}

void XDisplay::handle(xcb_generic_event_t* event, double at)
{
    // The top bit marks an event sent by another client; masking it handles such events like the
    // server's own.
    const std::uint8_t type = event->response_type & 0x7f;
    if (type == damageEvent_) {
        const auto* e = reinterpret_cast<xcb_damage_notify_event_t*>(event);
        damages_.push_back({at, e->drawable, {e->area.x, e->area.y, e->area.width, e->area.height}});
    } else if (type == XCB_CREATE_NOTIFY) {
        const auto* e = reinterpret_cast<xcb_create_notify_event_t*>(event);
        if (e->parent == root_)
            track(e->window);
    } else if (type == XCB_MAP_NOTIFY) {
        const auto* e = reinterpret_cast<xcb_map_notify_event_t*>(event);
        // Only maps of the root's children count; override-redirect windows stay out of the stack
        // and never take focus.
        if (e->event != root_ || e->override_redirect)
            return;
        // operator[] creates the record for a window never seen before; the name is read again on
        // each map.
        Window& w = windows_[e->window];
        w.id = e->window;
        w.name = nameOf(e->window);
        w.mapped = true;
        w.mappedAt = at;
        stacking_.push_back(e->window);
        focusTopmost();
    } else if (type == XCB_UNMAP_NOTIFY || type == XCB_DESTROY_NOTIFY) {
        const xcb_window_t id = type == XCB_UNMAP_NOTIFY ? reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window
                                                         : reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window;
        // An unmapped window keeps its record marked unmapped, a destroyed one loses it; focus
        // moves only when the window was in the stack.
        if (auto found = windows_.find(id); found != windows_.end())
            found->second.mapped = false;
        if (type == XCB_DESTROY_NOTIFY)
            windows_.erase(id);
        const auto before = stacking_.size();
        std::erase(stacking_, id);
        if (stacking_.size() != before)
            focusTopmost();
    }
}

// Every top-level window gets a damage watch from its creation on, so the
// first picture drawn into it is seen.
void XDisplay::track(xcb_window_t window)
{
    xcb_damage_create(connection_, xcb_generate_id(connection_), window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    xcb_flush(connection_);
}

// What a window manager does: the newest window takes the keyboard, and when
// it goes the one below gets it back.
void XDisplay::focusTopmost()
{
    if (stacking_.empty())
        return;
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, stacking_.back(), XCB_CURRENT_TIME);
    xcb_flush(connection_);
}

std::string XDisplay::nameOf(xcb_window_t window)
{
    // Asks for at most 256 four-byte units of WM_NAME of any type; a missing property or failed
    // request gives an empty name.
    auto r = reply(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr));
    if (!r)
        return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(r.get())), xcb_get_property_value_length(r.get()));
}

xcb_window_t XDisplay::findMapped(const std::string& name) const
{
    // From the topmost down, so of two mapped windows sharing a name the newer is returned.
    for (auto it = stacking_.rbegin(); it != stacking_.rend(); ++it)
        if (const Window* w = window(*it); w && w->name == name)
            return *it;
    return 0;
}

std::string XDisplay::mappedNames() const
{
    std::string names;
    for (xcb_window_t id : stacking_)
        if (const Window* w = window(id))
            names += (names.empty() ? "\"" : ", \"") + w->name + "\"";
    return names;
}

const XDisplay::Window* XDisplay::window(xcb_window_t id) const
{
    const auto found = windows_.find(id);
    return found == windows_.end() ? nullptr : &found->second;
}

XDisplay::Rect XDisplay::geometry(xcb_window_t window)
{
    auto g = reply(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    return g ? Rect{g->x, g->y, g->width, g->height} : Rect{};
}

xcb_keycode_t XDisplay::keycodeFor(unsigned keysym)
{
    if (const auto found = keycodes_.find(keysym); found != keycodes_.end())
        return found->second;
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto map = reply(xcb_get_keyboard_mapping_reply(
        connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, count), nullptr));
    xcb_keycode_t code = 0;
    if (map) {
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
        // Only each keycode's first keysym column is compared, so a keysym reachable only on
        // another level is not found; the first match wins.
        for (int k = 0; k < count && !code; ++k)
            if (syms[k * map->keysyms_per_keycode] == keysym)
                code = xcb_keycode_t(setup->min_keycode + k);
    }
    // A keysym without a keycode caches 0, so the mapping is fetched once per keysym, found or
    // not.
    keycodes_[keysym] = code;
    return code;
}

void XDisplay::fakeKey(xcb_keycode_t code, bool press)
{
    xcb_test_fake_input(connection_, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

double XDisplay::key(unsigned keysym, bool alt, bool shift)
{
    const xcb_keycode_t code = keycodeFor(keysym);
    // Modifiers go down before the key and up after it in reverse order, so the server sees them
    // held for the whole press.
    if (alt)
        fakeKey(keycodeFor(KEYSYM_ALT_L), true);
    if (shift)
        fakeKey(keycodeFor(KEYSYM_SHIFT_L), true);
    fakeKey(code, true);
    // Taken before the press leaves: a busy machine may hold this process after
    // the flush while the console already reacts.
    const double pressed = monotonicNow();
    xcb_flush(connection_);
    fakeKey(code, false);
    if (shift)
        fakeKey(keycodeFor(KEYSYM_SHIFT_L), false);
    if (alt)
        fakeKey(keycodeFor(KEYSYM_ALT_L), false);
    xcb_flush(connection_);
    return pressed;
}

void XDisplay::click(xcb_window_t window, int x, int y)
{
    // Window coordinates are moved into root coordinates for XTEST; if that fails, for instance
    // for a window already gone, nothing is sent.
    auto at = reply(xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, root_, std::int16_t(x), std::int16_t(y)), nullptr));
    if (!at)
        return;
    xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, at->dst_x, at->dst_y, 0);
    xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(connection_);
}
