#pragma once

#include <string>

class QWidget;

// The application's message box: the text, an OK button, the warning icon and
// the program's name as caption. Modal; returns once the operator pressed OK.
void showAppMessage(QWidget* parent, const std::string& text);
