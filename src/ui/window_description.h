#pragma once

#include <QString>

class QWidget;

namespace juanzhi::ui {

// What a user sees of the shown window, one "名称：值" line each: its title,
// outer size, whether that size is fixed, its pages, the platform and style
// it is drawn with, whether Qt's own texts are Chinese, and the note that
// says where new books go. A check that
// starts the real program (a shipped copy under Wine, say) reads it, since
// it cannot reach into the window.
QString describeWindow(const QWidget& window);

// Where the program writes that description and ends, once its window is
// shown, when the environment names a file in JUANZHI_DESCRIBE_WINDOW.
QString windowDescriptionFile();

}  // namespace juanzhi::ui
