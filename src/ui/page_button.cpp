/*
 * A push button that paints its own bevelled face with qDrawWinButton instead of the widget style,
 * in a fixed face colour that turns lighter while the pointer rests on an enabled, unpressed
 * button. The enter and leave handlers keep pointerOver_ and repaint, and paintEvent reads it
 * through faceColour. The key handler turns Return and Enter into an animated click, so the button
 * answers only to its own focus.
 */
#include "ui/page_button.h"

#include <qdrawutil.h>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

#include "ui/look.h"

namespace juanzhi::ui {

PageButton::PageButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
    // Neither auto-default nor default, so a dialog's Enter reaches this button only through
    // keyPressEvent while it has the focus.
    setAutoDefault(false);
    setDefault(false);
    setFocusPolicy(Qt::StrongFocus);
}

QColor PageButton::faceColour() const {
    // A held button keeps the plain face, so the lighter shade marks hover alone; a disabled
    // button is never lit.
    const bool lit = pointerOver_ && isEnabled() && !isDown();
    return fromColorRef(lit ? ButtonLightFaceColour : ButtonFaceColour);
}

void PageButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Held down, Enter presses once, as Space does.
        if (!event->isAutoRepeat()) {
            animateClick();
        }
        return;
    }
    QPushButton::keyPressEvent(event);
}

void PageButton::enterEvent(QEnterEvent* event) {
    QPushButton::enterEvent(event);
    pointerOver_ = true;
    update();
}

void PageButton::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    pointerOver_ = false;
    update();
}

void PageButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = rect();
    // A checked button is drawn sunken, just as a held one is.
    const bool sunken = isDown() || isChecked();

    QPalette shades = palette();
    shades.setColor(QPalette::Button, faceColour());
    shades.setColor(QPalette::Light, Qt::white);
    shades.setColor(QPalette::Midlight, faceColour().lighter(110));
    // The bevel shades come from the face: a grey face of 200 gives Mid 200/1.3 ≈ 154 and Dark
    // 200/1.6 = 125.
    shades.setColor(QPalette::Mid, faceColour().darker(130));
    shades.setColor(QPalette::Dark, faceColour().darker(160));
    shades.setColor(QPalette::Shadow, QColor(0x40, 0x40, 0x40));
    const QBrush face(faceColour());
    qDrawWinButton(&painter, area, shades, sunken, &face);

    const QRect captionArea =
        area.adjusted(2, 2, -2, -2).translated(sunken ? 1 : 0, sunken ? 1 : 0);
    painter.setPen(isEnabled() ? Qt::black : QColor(0x80, 0x80, 0x80));
    painter.setFont(font());
    painter.drawText(captionArea, Qt::AlignCenter | Qt::TextSingleLine, text());

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = area.adjusted(4, 4, -4, -4);
        focus.backgroundColor = faceColour();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

}  // namespace juanzhi::ui
