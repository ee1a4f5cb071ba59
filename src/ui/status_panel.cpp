/*
 * Maps each page state to its label text and one of two colours, and writes them into a panel's
 * labels.
 */
#include "ui/status_panel.h"

#include "ui/look.h"
#include "ui/transparent_label.h"

namespace juanzhi::ui {

QString stateText(PageState state) {
    switch (state) {
        case PageState::NotImported:
            return QStringLiteral("未导入");
        case PageState::Imported:
            return QStringLiteral("成功导入");
        case PageState::Done:
            return QStringLiteral("完成");
        case PageState::Stopped:
            return QStringLiteral("已停止");
        case PageState::Failed:
            return QStringLiteral("有错误");
    }
    // Reached only for a value outside the enumerators, such as a cast integer; the label then
    // goes blank.
    return {};
}

QColor stateColour(PageState state) {
    // All three ending states share DoneColour, while NotImported and Imported share ImportColour.
    const bool ended =
        state == PageState::Done || state == PageState::Stopped || state == PageState::Failed;
    return fromColorRef(ended ? DoneColour : ImportColour);
}

void showState(const StatusPanel& panel, PageState state) {
    panel.stateLabel->showColour(stateColour(state));
    panel.stateLabel->showText(stateText(state));
}

void showCount(const StatusPanel& panel, const QString& count) {
    if (panel.countLabel != nullptr) {
        panel.countLabel->showText(count);
    }
}

}  // namespace juanzhi::ui
