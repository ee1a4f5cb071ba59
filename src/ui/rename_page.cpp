/*
 * The batch-rename page: import, start and reset buttons plus a counting status panel at fixed
 * places. Start copies the listed paths and hands runBatch two lambdas: the run body calls
 * renameBooks and writes its outcomes into a shared vector, and the finishing lambda reads them
 * back. That lambda updates each row to the book's current path, counts renamed, already-named and
 * failed books, sets the page state and reports a summary. The shared pointer lets both lambdas
 * use the same outcomes.
 */
#include "ui/rename_page.h"

#include <memory>
#include <vector>

#include "books/rename.h"
#include "ui/failure_report.h"
#include "ui/page_button.h"
#include "ui/page_controls.h"
#include "ui/work_list.h"

namespace juanzhi::ui {

namespace {

// Where the page's controls stand.
namespace layout {
// Page controls count from the tab control's corner; State, CountCaption and Count count from the
// panel's corner.
constexpr Place Import{"超级按钮1", 47, 23, 80, 24};
constexpr Place Start{"超级按钮2", 47, 63, 80, 24};
constexpr Place Reset{"超级按钮3", 47, 103, 80, 24};
constexpr Place Panel{"分组框1", 32, 238, 120, 80};
// In the panel:
constexpr Place State{"透明标签1", 16, 16, 88, 32};
constexpr Place CountCaption{"透明标签2", 24, 50, 32, 24};
constexpr Place Count{"透明标签3", 64, 50, 32, 24};
}  // namespace layout

}  // namespace

RenamePage::RenamePage(QWidget* page, PageServices services, QObject* parent)
    : BookPage(Page::RenamePage, page, std::move(services), parent) {
    auto* importButton = makePageButton(page, layout::Import, QStringLiteral("导 入"),
                                        QStringLiteral("选择要改名的书，可以多选"));
    startButton_ = makePageButton(page, layout::Start, QStringLiteral("开 始"),
                                  QStringLiteral("把每本书改名为它第一行中的书名"));
    auto* resetButton = makePageButton(page, layout::Reset, QStringLiteral("重 置"),
                                       QStringLiteral("清空列表，重新开始"));
    panel_ =
        makeCountingPanel(page, layout::Panel, layout::State, layout::CountCaption, layout::Count);

    connect(importButton, &QPushButton::clicked, this, &RenamePage::importFiles);
    connect(startButton_, &QPushButton::clicked, this, &RenamePage::renameListedBooks);
    connect(resetButton, &QPushButton::clicked, this, &RenamePage::resetRenamePage);
}

// Clears the rows and sets the state and count back to how the page starts.
void RenamePage::resetRenamePage() {
    showState(PageState::NotImported);
    list().clearItems();
    showCount(panel_, QStringLiteral("0"));
}

void RenamePage::renameListedBooks() {
    if (!readyToRun(QStringLiteral("请先导入文件！"), QStringLiteral("警告"))) {
        return;
    }
    // The paths are copied before the run; the finishing step compares each outcome with this copy
    // to tell a renamed book from one that kept its name.
    const std::vector<ByteText> books = listedPaths(list());
    auto results = std::make_shared<std::vector<BookOutcome>>();
    runBatch(
        startButton_,
        [books, results, encodings = list().itemEncodings()](BatchProgress& progress) {
            *results = renameBooks(
                books,
                [&progress](const ByteText&, const BookOutcome&) { progress.bookReported(false); },
                {&progress.stop, encodings});
        },
        [this, books, results] {
            std::vector<Failure> failures;
            std::int64_t renamed = 0;
            std::int64_t kept = 0;
            // Outcomes come in list order, so an index is also the row to update; after a stop
            // there are fewer outcomes than rows, and the rows left over are not touched.
            for (std::size_t index = 0; index < results->size(); ++index) {
                const BookOutcome& result = (*results)[index];
                // The row shows the path the book really has, renamed or not.
                list().setItemPath(static_cast<int>(index), result.path);
                // A book listed again is reported where it was listed first.
                if (result.repeated) {
                    continue;
                }
                if (result.problem) {
                    failures.push_back({result.path, *result.problem});
                } else if (result.path == books[index]) {
                    ++kept;
                } else {
                    ++renamed;
                }
            }
            // A stop outranks failures: with 10 books and 4 outcomes the state is Stopped even if
            // one of the 4 failed.
            showState(results->size() < books.size() ? PageState::Stopped
                      : !failures.empty()            ? PageState::Failed
                                                     : PageState::Done);
            QString summary = QStringLiteral("已改名 %1 个文件。").arg(renamed);
            if (kept > 0) {
                summary += QStringLiteral("\n%1 个文件的名字已是书名，未变。").arg(kept);
            }
            if (results->size() < books.size()) {
                // The stop notice goes before the counts, e.g. 4 handled of 10, followed by the
                // renamed total.
                summary = stoppedText(static_cast<std::int64_t>(results->size()), books.size()) +
                          QStringLiteral("\n") + summary;
            }
            reportFinish(dialogs(), summary, failures, {}, toldNote());
        });
}

}  // namespace juanzhi::ui
