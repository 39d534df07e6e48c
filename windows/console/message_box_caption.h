#pragma once

class QMessageBox;

// Widens a message box so that a window manager can show its whole caption
// beside the title bar's icon and buttons; a box sized to a short text alone is
// narrower than that, and its caption gets cut. Call it once the box's text,
// icon and buttons are set.
void fitBoxToCaption(QMessageBox& box);
