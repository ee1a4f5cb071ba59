/*
 * Builds the merge page's controls and carries out its three actions on the shared work list. The
 * move buttons swap the selected row's two path columns and its named encoding with a neighbour's,
 * leaving each row's number in place. The merge button checks the list and the typed name, asks
 * before replacing an existing file, then hands a job to runBatch that calls mergeBooks over a
 * snapshot of the listed paths. The job and the ended callback share one MergeResult through a
 * shared_ptr: the job fills it, and the callback reads it to build the summary. The list is
 * cleared only when the merged file was written.
 */
#include "ui/merge_page.h"

#include <QDir>
#include <QLineEdit>

#include <memory>
#include <vector>

#include "books/merge.h"
#include "platform/path.h"
#include "platform/platform.h"
#include "ui/failure_report.h"
#include "ui/output_folder.h"
#include "ui/page_button.h"
#include "ui/page_controls.h"
#include "ui/screen_text.h"
#include "ui/user_dialogs.h"
#include "ui/work_list.h"

namespace juanzhi::ui {

namespace {

// Where the page's controls stand.
namespace layout {
constexpr Place Import{"超级按钮4", 47, 23, 80, 24};
constexpr Place Up{"超级按钮5", 47, 63, 80, 24};
constexpr Place Down{"超级按钮6", 47, 103, 80, 24};
constexpr Place NameCaption{"透明标签4", 39, 143, 96, 24};
constexpr Place Name{"编辑框1", 47, 170, 88, 24};
constexpr Place Merge{"超级按钮7", 47, 207, 80, 24};
constexpr Place Panel{"分组框2", 32, 238, 120, 80};
// In the panel:
constexpr Place State{"透明标签5", 16, 16, 88, 32};
constexpr Place CountCaption{"透明标签6", 24, 50, 32, 24};
constexpr Place Count{"透明标签7", 64, 50, 32, 24};
}  // namespace layout

}  // namespace

// Only the name box, the merge button and the panel are kept in members, because reset and
// mergeListedBooks use them later; the other buttons just have their clicked signals connected.
MergePage::MergePage(QWidget* page, PageServices services, QObject* parent)
    : BookPage(Page::MergePage, page, std::move(services), parent) {
    auto* importButton = makePageButton(page, layout::Import, QStringLiteral("导 入"),
                                        QStringLiteral("选择要合并的书，可以多选"));
    auto* upButton = makePageButton(page, layout::Up, QStringLiteral("上 移"),
                                    QStringLiteral("把选中的书上移一位"));
    auto* downButton = makePageButton(page, layout::Down, QStringLiteral("下 移"),
                                      QStringLiteral("把选中的书下移一位"));
    makePageCaption(page, layout::NameCaption, QStringLiteral("合并后的文件名："));
    nameBox_ = makeLineBox(page, layout::Name);
    mergeButton_ = makePageButton(page, layout::Merge, QStringLiteral("合 并"),
                                  QStringLiteral("按列表的顺序把书合并为一个文件"));
    panel_ =
        makeCountingPanel(page, layout::Panel, layout::State, layout::CountCaption, layout::Count);

    connect(importButton, &QPushButton::clicked, this, &MergePage::importFiles);
    connect(upButton, &QPushButton::clicked, this, &MergePage::moveItemUp);
    connect(downButton, &QPushButton::clicked, this, &MergePage::moveItemDown);
    connect(mergeButton_, &QPushButton::clicked, this, &MergePage::mergeListedBooks);
}

// The base reset runs first, then the typed name is cleared, so a page that is switched back to
// starts with no old name.
void MergePage::reset() {
    BookPage::reset();
    nameBox_->clear();
}

void MergePage::moveItemUp() {
    const int selected = list().selectedIndex();
    // Both -1, which moveItemDown treats as no selection, and 0, the top row, leave the list as it
    // is.
    if (selected <= 0) {
        return;
    }
    exchangePaths(selected, selected - 1);
}

void MergePage::moveItemDown() {
    const int selected = list().selectedIndex();
    // With three rows the last index is 2, and 2 >= 3 - 1, so it stays. An empty list gives -1,
    // which the first test catches.
    if (selected == -1 || selected >= list().itemCount() - 1) {
        return;
    }
    exchangePaths(selected, selected + 1);
}

// Numbers stay where they stand; the selection follows the moved book.
void MergePage::exchangePaths(int selected, int neighbour) {
    // Both of the selected row's texts are read before any are written, since the writes overwrite
    // them. Moving row 1 up gives row 0 row 1's shown path, full path and encoding, and row 1
    // takes row 0's.
    WorkList& rows = list();
    const ByteText shownPath = rows.itemText(selected, WorkList::ShownPathColumn);
    const ByteText fullPath = rows.itemText(selected, WorkList::FullPathColumn);
    rows.setItemText(selected, WorkList::ShownPathColumn,
                     rows.itemText(neighbour, WorkList::ShownPathColumn));
    rows.setItemText(selected, WorkList::FullPathColumn,
                     rows.itemText(neighbour, WorkList::FullPathColumn));
    rows.setItemText(neighbour, WorkList::ShownPathColumn, shownPath);
    rows.setItemText(neighbour, WorkList::FullPathColumn, fullPath);
    // An encoding named for a book goes with the book.
    const auto encoding = rows.itemEncoding(selected);
    rows.setItemEncoding(selected, rows.itemEncoding(neighbour));
    rows.setItemEncoding(neighbour, encoding);
    // The selection follows the book, so pressing the button again moves the same book one row
    // further.
    rows.selectIndex(neighbour);
}

void MergePage::mergeListedBooks() {
    const QString error = QStringLiteral("错误");
    // Checks run in order: the list, then the name, then the question about replacing. Any refusal
    // returns before anything is written.
    if (!readyToRun(QStringLiteral("请导入txt格式文件"), error)) {
        return;
    }
    if (nameBox_->text().isEmpty()) {
        showMessage(QStringLiteral("请为合并后的文件命名！"), error);
        return;
    }
    // typedText can yield nothing, for instance for a name the books' code page cannot hold. The
    // output path is then empty.
    const auto name = typedText(nameBox_->text());
    const ByteText output = name ? mergedBookPath(outputFolder(), *name) : ByteText();
    // An older file of that name (an earlier merge, or a book) is replaced
    // only when the user says so.
    if (!output.empty() && platform::fileIdentity(output) &&
        !dialogs().confirm(
            shownText(output) + QStringLiteral(" 已存在，要用合并后的文件替换它吗？"),
            QStringLiteral("文件已存在"))) {
        return;
    }
    // Shared by the BadName exit and the batch's end. The count shows the rows left: 0 after a
    // written merge, all of them otherwise. The folder is passed to the report only when a file
    // was written.
    const auto finish = [this](const QString& summary, const std::vector<Failure>& failures,
                               bool written) {
        // A merge is written whole or not at all: without it, every book
        // stays for the next try.
        if (written) {
            list().clearItems();
            showState(PageState::Done);
        } else {
            showState(failures.empty() ? PageState::Stopped : PageState::Failed);
        }
        showCount(panel_, QString::number(list().itemCount()));
        reportFinish(dialogs(), summary, failures,
                     written ? QDir::toNativeSeparators(shownText(outputFolder())) : QString(),
                     toldNote());
    };
    if (output.empty()) {
        // The failure names the typed text, or an empty ByteText when that could not be typed.
        finish({}, {{name.value_or(ByteText()), Problem::BadName}}, false);
        return;
    }
    // The folder is made only after every check has passed, so a refused merge creates none.
    makeFolder(outputFolder());
    // The job works on this copy of the paths and never on the list rows.
    const std::vector<ByteText> books = listedPaths(list());
    auto result = std::make_shared<MergeResult>();
    runBatch(
        mergeButton_,
        [books, output, result, encodings = list().itemEncodings()](BatchProgress& progress) {
            *result = mergeBooks(
                books, output,
                [&progress](const ByteText&, const BookOutcome&) { progress.bookReported(false); },
                std::nullopt, {&progress.stop, encodings});
        },
        [books, output, result, finish] {
            QString summary;
            // A stop is reported first, ahead of whether a file was written.
            if (result->stopped) {
                summary = QStringLiteral("已停止：未写出合并后的文件。");
            } else if (result->written) {
                // For example, five rows with one book listed twice give repeated = 1, so the
                // summary says 4 files were merged, followed by the note about the repeat.
                summary = QStringLiteral("已将 %1 个文件合并为 %2。")
                              .arg(books.size() - result->repeated)
                              .arg(shownText(fileNameOf(output)));
                if (result->repeated > 0) {
                    summary +=
                        QStringLiteral("\n%1 个文件重复列出，只合并了一次。").arg(result->repeated);
                }
            } else {
                summary = QStringLiteral("未写出合并后的文件。");
            }
            finish(summary, result->failures, result->written);
        });
}

}  // namespace juanzhi::ui
