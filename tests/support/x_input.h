#pragma once

#include <xcb/xcb.h>

#include <QPoint>
#include <QString>

// Input for tests that run on a real X server (see run-on-x.sh): the pointer,
// the wheel and the keys go through the server with XTEST, so the program
// receives them as it receives an operator's, with the toolkit's popup grabs,
// focus on click and focus on wheel in between.
class XInput {
public:
    XInput();
    ~XInput();
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;

    // Empty when the display and its XTEST extension are there, else why not.
    const QString& error() const { return error_; }

    // Moves the pointer to a point in screen coordinates and clicks there.
    void click(QPoint global);
    // Turns the wheel over a point, notches up (positive) or down (negative).
    void wheel(QPoint global, int notches);
    // Presses and releases the key that types this keysym.
    void key(unsigned keysym);

    // Whether a window manager has announced itself on the screen.
    bool windowManagerRuns();
    // The title of the window the window manager made active, if any.
    QString activeWindowTitle();

private:
    xcb_atom_t atom(const char* name);
    void moveTo(QPoint global);
    void button(int number);
    unsigned char keycodeFor(unsigned keysym);

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    QString error_;
};

// Keysyms the tests press.
inline constexpr unsigned KEYSYM_ESCAPE = 0xff1b;
inline constexpr unsigned KEYSYM_RETURN = 0xff0d;
