#pragma once

class QWidget;

// Shows a window that is not modal (a job's message box) in front of every
// window of the program, with the keyboard. A modal dialog that is open at that
// moment (a file dialog, another box) keeps the front and the keyboard until it
// closes; the window then comes forward at once, also after several nested
// dialogs have closed one by one.
void showInFront(QWidget& window);
