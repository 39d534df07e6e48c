#include "message_box_caption.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace {
// Room for the title bar's icon and buttons, in title-font line heights.
constexpr int TITLE_BAR_DECORATION_LINES = 8;
} // namespace

void fitBoxToCaption(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    const QFontMetrics title(titleFont);
    const int width = title.horizontalAdvance(box.windowTitle())
        + TITLE_BAR_DECORATION_LINES * title.height();
    // A strut under the box's content; the box sizes itself to its layout.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Fixed), grid->rowCount(),
                  0, 1, grid->columnCount());
}
