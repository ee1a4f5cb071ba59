#pragma once

#include <QGroupBox>
#include <QRect>
#include <QString>

#include "ui/status_panel.h"

class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace juanzhi::ui {

class PageButton;
class TransparentLabel;

// Where one control stands: its form name (its object name, by which tests
// and readers find it) and its place, from the tab control's corner for a
// control of a page, from its group box's corner for one inside a box.
struct Place {
    const char* name;
    int x;
    int y;
    int width;
    int height;

    QRect rect() const { return {x, y, width, height}; }
};

enum class LabelKind { State, Count, Note, Caption };

// The controls the pages are made of, each named and placed.
PageButton* makePageButton(QWidget* page, const Place& place, const QString& caption,
                           const QString& tip);
QGroupBox* makeGroupBox(QWidget* page, const Place& place, const QString& caption);
// One line; the selection is hidden while the box has no focus.
QLineEdit* makeLineBox(QWidget* page, const Place& place);
// Several lines: they wrap, and a box too low for what was typed scrolls.
QPlainTextEdit* makeLinesBox(QWidget* page, const Place& place);
TransparentLabel* makeLabel(QWidget* parent, const Place& place, const QString& text,
                            LabelKind kind);
// A caption on a page.
void makePageCaption(QWidget* page, const Place& place, const QString& text);
// White behind a control drawn on a page's white group boxes.
void whiteBackground(QWidget* widget);

// A check box or radio button inside a group box.
template <typename Choice>
Choice* makeChoice(QGroupBox* group, const Place& place, const QString& caption, bool chosen) {
    auto* choice = new Choice(caption, group);
    choice->setObjectName(QString::fromUtf8(place.name));
    choice->setChecked(chosen);
    whiteBackground(choice);
    choice->setGeometry(place.rect());
    return choice;
}

// The group box "状态" with its state label.
StatusPanel makeStatusPanel(QWidget* page, const Place& box, const Place& state);
// The same with "数量：" and its count, as the rename, merge and insert
// pages have it.
StatusPanel makeCountingPanel(QWidget* page, const Place& box, const Place& state,
                              const Place& caption, const Place& count);

}  // namespace juanzhi::ui
