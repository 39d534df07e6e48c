/*
 * Paints the caption frame by hand on each paint event: the border is pushed down half a text line
 * when there is a caption, so the top edge runs through the caption's middle, and the caption is
 * drawn over it on the window colour.
 */
#include "caption_frame.h"

#include <QPainter>
#include <qdrawutil.h>

CaptionFrame::CaptionFrame(const QString& caption, bool raised, QWidget* parent)
    : QWidget(parent), caption_(caption), raised_(raised)
{
    setFocusPolicy(Qt::NoFocus);
}

void CaptionFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    const int top = caption_.isEmpty() ? 0 : metrics.height() / 2;
    const QRect box = rect().adjusted(0, top, 0, 0);
    qDrawShadeRect(&painter, box, palette(), true, 1);
    if (raised_)
        qDrawShadePanel(&painter, box.adjusted(2, 2, -2, -2), palette(), false, 1);
    if (caption_.isEmpty())
        return;
    const int indent = metrics.averageCharWidth();
    const QRect text(indent, 0, metrics.horizontalAdvance(caption_) + indent, metrics.height());
    // Filling with the window colour hides the frame line behind the caption; the caption starts
    // one average character in and is padded by one more.
    painter.fillRect(text, palette().window());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(text, Qt::AlignCenter | Qt::TextSingleLine, caption_);
}
