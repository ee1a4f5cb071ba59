/*
 * Factory functions that create each kind of page control as a child of its page or group box,
 * name it from its Place and set its geometry. Controls of a page are positioned through
 * placeOnPage and PageTabs::place, while labels and choices inside a box take the Place as
 * geometry relative to the box. Text boxes get a white palette and a selection that vanishes when
 * they lose focus. The status panels build on these helpers: the group box is made first, and its
 * labels are then parented to it.
 */
#include "ui/page_controls.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <limits>

#include "ui/look.h"
#include "ui/page_button.h"
#include "ui/page_tabs.h"
#include "ui/transparent_label.h"

namespace juanzhi::ui {

namespace {

void placeOnPage(QWidget* control, const Place& place) {
    control->setObjectName(QString::fromUtf8(place.name));
    // Page controls are positioned by PageTabs, which takes coordinates from the tab control's
    // corner.
    PageTabs::place(control, place.x, place.y, place.width, place.height);
}

// The selection is hidden while the box has no focus.
void hideInactiveSelection(QWidget* box) {
    QPalette colours = box->palette();
    // Inactive highlight is white with black text, the same as unselected text on the white base,
    // so the selection disappears without being cleared.
    colours.setColor(QPalette::Inactive, QPalette::Highlight, Qt::white);
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    box->setPalette(colours);
}

}  // namespace

void whiteBackground(QWidget* widget) {
    QPalette colours = widget->palette();
    colours.setColor(QPalette::Window, Qt::white);
    colours.setColor(QPalette::Base, Qt::white);
    colours.setColor(QPalette::WindowText, Qt::black);
    colours.setColor(QPalette::Text, Qt::black);
    widget->setPalette(colours);
}

PageButton* makePageButton(QWidget* page, const Place& place, const QString& caption,
                           const QString& tip) {
    auto* button = new PageButton(caption, page);
    button->setToolTip(tip);
    placeOnPage(button, place);
    return button;
}

QGroupBox* makeGroupBox(QWidget* page, const Place& place, const QString& caption) {
    auto* box = new QGroupBox(caption, page);
    box->setAlignment(Qt::AlignLeft);
    box->setAutoFillBackground(true);
    whiteBackground(box);
    placeOnPage(box, place);
    return box;
}

QLineEdit* makeLineBox(QWidget* page, const Place& place) {
    auto* box = new QLineEdit(page);
    // The length is limited only by int's range.
    box->setMaxLength(std::numeric_limits<int>::max());
    whiteBackground(box);
    hideInactiveSelection(box);
    placeOnPage(box, place);
    return box;
}

QPlainTextEdit* makeLinesBox(QWidget* page, const Place& place) {
    auto* box = new QPlainTextEdit(page);
    box->setTabChangesFocus(true);  // Tab moves on; Enter starts a new line
    // Lines wrap, and a box too low for what was typed scrolls, keeping
    // its place and size.
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The text sits 2 pixels inside the one-pixel box frame.
    box->document()->setDocumentMargin(2);
    box->setFrameShape(QFrame::Box);
    box->setLineWidth(1);
    whiteBackground(box);
    hideInactiveSelection(box);
    placeOnPage(box, place);
    return box;
}

TransparentLabel* makeLabel(QWidget* parent, const Place& place, const QString& text,
                            LabelKind kind) {
    auto* label = new TransparentLabel(text, parent);
    label->setObjectName(QString::fromUtf8(place.name));
    // Geometry is set directly, relative to the parent, which for a panel label is its group box.
    label->setGeometry(place.rect());
    switch (kind) {
        case LabelKind::State:
            label->setFont(songFont(16, true));
            // The colour matches the NotImported text that makeStatusPanel gives the label at
            // start.
            label->showColour(stateColour(PageState::NotImported));
            label->setAlignment(Qt::AlignCenter);
            break;
        case LabelKind::Count:
            label->setFont(songFont(16, true));
            label->showColour(fromColorRef(CountColour));
            label->setAlignment(Qt::AlignCenter);
            break;
        case LabelKind::Note:
            label->setFont(songFont(12, true));
            label->showColour(fromColorRef(NoteColour));
            break;
        // A caption keeps the font, colour and alignment a new label has.
        case LabelKind::Caption:
            break;
    }
    return label;
}

void makePageCaption(QWidget* page, const Place& place, const QString& text) {
    // The label is made at an empty place and then positioned through placeOnPage, so a page
    // caption stands where page controls do, not relative to its parent as makeLabel would place
    // it.
    placeOnPage(makeLabel(page, {place.name, 0, 0, 0, 0}, text, LabelKind::Caption), place);
}

StatusPanel makeStatusPanel(QWidget* page, const Place& box, const Place& state) {
    StatusPanel panel;
    panel.box = makeGroupBox(page, box, QStringLiteral("状态"));
    // The state label is parented to the box, so its Place counts from the box's corner.
    panel.stateLabel =
        makeLabel(panel.box, state, stateText(PageState::NotImported), LabelKind::State);
    return panel;
}

StatusPanel makeCountingPanel(QWidget* page, const Place& box, const Place& state,
                              const Place& caption, const Place& count) {
    // The counting panel adds its caption and count labels to the plain status panel's box.
    StatusPanel panel = makeStatusPanel(page, box, state);
    makeLabel(panel.box, caption, QStringLiteral("数量："), LabelKind::Caption);
    panel.countLabel = makeLabel(panel.box, count, QStringLiteral("0"), LabelKind::Count);
    return panel;
}

}  // namespace juanzhi::ui
