#include "ui/window_description.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QStringList>
#include <QStyle>
#include <QWidget>

#include "ui/book_page.h"
#include "ui/page_tabs.h"
#include "ui/screen_text.h"
#include "ui/work_list.h"

namespace juanzhi::ui {

QString describeWindow(const QWidget& window) {
    QStringList pages;
    if (const auto* tabs = window.findChild<const PageTabs*>()) {
        for (int index = 0; index < tabs->tabBar()->count(); ++index) {
            pages << tabs->tabBar()->tabText(index);
        }
    }
    const QSize outer = window.frameGeometry().size();
    const bool fixed = window.minimumSize() == window.maximumSize();
    // A text that Qt's Simplified Chinese translation gives its file dialog.
    const bool chinese =
        QCoreApplication::translate("QFileDialog", "Look in:") != QStringLiteral("Look in:");
    // Where new books go, as the note under the list says it in full.
    QString note;
    if (const auto* label = window.findChild<const QLabel*>(QStringLiteral("透明标签20"))) {
        note = label->toolTip().isEmpty() ? label->text() : label->toolTip();
    }
    // The books in the list, as imported (from the command line, say).
    QStringList books;
    if (const auto* list = window.findChild<const WorkList*>()) {
        for (const ByteText& path : listedPaths(*list)) {
            books << shownText(path);
        }
    }
    const QString yes = QStringLiteral("是");
    const QString no = QStringLiteral("否");
    return QStringLiteral(
               "标题：%1\n外框：%2x%3\n固定大小：%4\n页面：%5\n平台：%6\n风格：%7\n"
               "Qt 中文：%8\n提示：%9\n书目：%10\n")
        .arg(window.windowTitle())
        .arg(outer.width())
        .arg(outer.height())
        .arg(fixed ? yes : no, pages.join(QLatin1Char('|')), QGuiApplication::platformName(),
             QApplication::style()->name(), chinese ? yes : no, note, books.join(QLatin1Char('|')));
}

QString windowDescriptionFile() {
    return qEnvironmentVariable("JUANZHI_DESCRIBE_WINDOW");
}

}  // namespace juanzhi::ui
