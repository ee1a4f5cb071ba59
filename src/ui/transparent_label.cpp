/*
 * A QLabel subclass that keeps QLabel's own painting when the text fits and otherwise scales it
 * horizontally. Colour lives in the palette's WindowText role, which both painting paths read.
 */
#include "ui/transparent_label.h"

#include <QPainter>
#include <QPalette>

namespace juanzhi::ui {

TransparentLabel::TransparentLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setAutoFillBackground(false);
    setFrameShape(QFrame::NoFrame);
    setWordWrap(false);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    showColour(Qt::black);
}

void TransparentLabel::showText(const QString& text) {
    setText(text);
    // repaint() paints before returning, unlike update(), so a change shows even while a long loop
    // keeps the event loop busy.
    repaint();
}

void TransparentLabel::showColour(const QColor& colour) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, colour);
    setPalette(palette);
    repaint();
}

void TransparentLabel::paintEvent(QPaintEvent* event) {
    const QRect area = contentsRect();
    const int needed = fontMetrics().horizontalAdvance(text());
    // A zero-width area is left to QLabel, as it would give a scale factor of zero.
    if (needed <= area.width() || area.width() <= 0) {
        QLabel::paintEvent(event);
        return;
    }
    // Narrowed only across: the characters keep their height, and so
    // stay readable at half their width.
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(textColour());
    // For example, text needing 60 pixels in a 40-pixel area scales by 0.667, so the 60-wide
    // rectangle drawn after scaling covers 40.
    const double narrowing = static_cast<double>(area.width()) / needed;
    painter.translate(area.left(), 0);
    painter.scale(narrowing, 1.0);
    const QRect wide(0, area.top(), needed, area.height());
    painter.drawText(wide, static_cast<int>(Qt::AlignVCenter) | Qt::TextSingleLine, text());
}

QColor TransparentLabel::textColour() const {
    return palette().color(QPalette::WindowText);
}

}  // namespace juanzhi::ui
