/*
 * Turns a page action's outcome into the text of one message box. Failures and books are listed
 * with shortened paths, at most ListedFailures of them, and a count stands for the rest.
 * reportFinish chooses among three boxes: a clean run with a folder names and offers that folder,
 * a clean run without one shows the summary alone, and any failure puts the list under the summary
 * and titles the box 错误.
 */
#include "ui/failure_report.h"

#include <QStringList>

#include "platform/path.h"
#include "ui/screen_text.h"
#include "ui/user_dialogs.h"

namespace juanzhi::ui {

namespace {

// As long as in the work list: a folder's beginning and the file name.
constexpr std::int32_t ShownPathCapacity = 52;

}  // namespace

QString failureReportText(const std::vector<Failure>& failures, const BookNote& note) {
    const auto count = static_cast<int>(failures.size());
    QString text = QStringLiteral("以下 %1 个文件未能处理：\n").arg(count);
    // Both bounds are needed: with 20 failures only indices 0 to 14 are listed, and the rest are
    // left to the count line below.
    for (int index = 0; index < count && index < ListedFailures; ++index) {
        const Failure& failure = failures[static_cast<std::size_t>(index)];
        text += QStringLiteral("\n%1：%2")
                    .arg(shownText(compactPath(failure.path, ShownPathCapacity)),
                         QString::fromUtf8(problemText(failure.problem)));
        // A book whose bytes rule out the encoding named says so itself.
        if (note && failure.problem != Problem::notTold({}, {})) {
            text += note(failure.path);
        }
    }
    // With 20 failures this adds "另有 5 个文件"; at exactly 15 it adds nothing.
    if (count > ListedFailures) {
        text += QStringLiteral("\n……另有 %1 个文件").arg(count - ListedFailures);
    }
    return text;
}

QString bookListText(const std::vector<ByteText>& books, const BookNote& note) {
    QStringList lines;
    const auto count = static_cast<int>(books.size());
    for (int index = 0; index < count && index < ListedFailures; ++index) {
        const ByteText& book = books[static_cast<std::size_t>(index)];
        // With no note given, each line is just the shortened path.
        lines << shownText(compactPath(book, ShownPathCapacity)) + (note ? note(book) : QString());
    }
    if (count > ListedFailures) {
        lines << QStringLiteral("……另有 %1 个文件").arg(count - ListedFailures);
    }
    return lines.join('\n');
}

void reportFinish(UserDialogs& dialogs, const QString& summary,
                  const std::vector<Failure>& failures, const QString& folder,
                  const BookNote& note) {
    // A stopped batch's summary begins by saying so; its title says the
    // same, as the page's state label does.
    const QString title = summary.startsWith(QStringLiteral("已停止")) ? QStringLiteral("已停止")
                                                                       : QStringLiteral("完成");
    // A folder is offered only when nothing failed; any failure skips both early returns, whatever
    // the summary says.
    if (failures.empty() && !folder.isEmpty()) {
        dialogs.showMessageWithFolder(summary + QStringLiteral("\n文件在：") + folder, title,
                                      folder);
        return;
    }
    if (failures.empty()) {
        dialogs.showMessage(summary, title);
        return;
    }
    const QString listed = failureReportText(failures, note);
    // An empty summary leaves the list alone, with no blank lines above it.
    dialogs.showMessage(summary.isEmpty() ? listed : summary + QStringLiteral("\n\n") + listed,
                        QStringLiteral("错误"));
}

}  // namespace juanzhi::ui
