/*
 * Drives a real X server over one XCB connection opened at construction: pointer moves, button
 * presses and key presses go out as XTEST fake input, and window-manager state is read from
 * root-window properties. moveTo and button only queue requests; click, wheel and key each end
 * with one flush, so the server gets the whole gesture together. Every XCB reply is held in a
 * Reply that frees it when it goes out of scope.
 */
#include "x_input.h"

#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// XCB allocates replies with malloc, so the deleter is std::free; reply() also wraps a null
// pointer, giving an empty Reply when a request fails.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <typename T> Reply<T> reply(T* r) { return Reply<T>(r, &std::free); }

} // namespace

XInput::XInput()
{
    connection_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection_)) {
        error_ = QStringLiteral("cannot connect to the X display");
        return;
    }
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    const auto* xtest = xcb_get_extension_data(connection_, &xcb_test_id);
    if (!xtest || !xtest->present)
        error_ = QStringLiteral("the X server lacks the XTEST extension");
}

XInput::~XInput()
{
    xcb_disconnect(connection_);
}

void XInput::moveTo(QPoint global)
{
    xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_,
                        static_cast<int16_t>(global.x()), static_cast<int16_t>(global.y()), 0);
}

void XInput::button(int number)
{
    const auto detail = static_cast<uint8_t>(number);
    xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

void XInput::click(QPoint global)
{
    moveTo(global);
    button(1);
    xcb_flush(connection_);
}

void XInput::wheel(QPoint global, int notches)
{
    moveTo(global);
    for (int i = 0; i < std::abs(notches); ++i)
        button(notches > 0 ? 4 : 5);
    xcb_flush(connection_);
}

unsigned char XInput::keycodeFor(unsigned keysym)
{
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    // Asks for the whole keyboard mapping in one request; with keycodes 8 to 255 that is 248
    // keycodes.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto map = reply(xcb_get_keyboard_mapping_reply(
        connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, static_cast<uint8_t>(count)), nullptr));
    if (!map)
        return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    for (int k = 0; k < count; ++k) {
        // Only the first keysym of each keycode is compared, the one typed without modifiers;
        // keycode k's list starts at k * keysyms_per_keycode.
        if (syms[k * map->keysyms_per_keycode] == keysym)
            return static_cast<unsigned char>(setup->min_keycode + k);
    }
    return 0;
}

void XInput::key(unsigned keysym)
{
    const unsigned char code = keycodeFor(keysym);
    xcb_test_fake_input(connection_, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(connection_, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(connection_);
}

xcb_atom_t XInput::atom(const char* name)
{
    auto r = reply(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return r ? r->atom : XCB_NONE;
}

bool XInput::windowManagerRuns()
{
    auto property = reply(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, root_, atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1),
        nullptr));
    // A window manager that has announced itself leaves one window id here, four bytes; an absent
    // property has length 0.
    return property && xcb_get_property_value_length(property.get()) == 4;
}

QString XInput::activeWindowTitle()
{
    auto active = reply(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, root_, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1),
        nullptr));
    if (!active || xcb_get_property_value_length(active.get()) != 4)
        return {};
    const xcb_window_t window = *static_cast<const xcb_window_t*>(xcb_get_property_value(active.get()));
    // Reads at most 256 32-bit units, so titles up to 1024 bytes come back whole.
    auto name = reply(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, atom("_NET_WM_NAME"), XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
        nullptr));
    if (!name)
        return {};
    return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(name.get())),
                             xcb_get_property_value_length(name.get()));
}
