// The handlers of the pages' action buttons: each checks its inputs, runs
// one book operation over the listed books on a thread of its own, and
// shows what came of it once it has ended. Pressed again while its batch
// runs, the button stops it.
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <memory>
#include <vector>

#include "books/insert.h"
#include "books/merge.h"
#include "books/rename.h"
#include "books/replace.h"
#include "books/split.h"
#include "core/path.h"
#include "core/platform.h"
#include "ui/batch_run.h"
#include "ui/failure_report.h"
#include "ui/main_window.h"
#include "ui/output_folder.h"
#include "ui/page_button.h"
#include "ui/screen_text.h"
#include "ui/transparent_label.h"
#include "ui/user_dialogs.h"
#include "ui/work_list.h"

namespace juanzhi::ui {

namespace {

const QString WarningTitle = QStringLiteral("警告");
const QString ErrorTitle = QStringLiteral("错误");

// The vector's index i is row i of the list; the rename handler relies on this when it writes
// results back to rows. An empty list gives an empty vector.
std::vector<ByteText> listedPaths(const WorkList& list) {
    std::vector<ByteText> paths;
    paths.reserve(static_cast<std::size_t>(list.itemCount()));
    for (int index = 0; index < list.itemCount(); ++index) {
        paths.push_back(list.itemText(index, WorkList::FullPathColumn));
    }
    return paths;
}

// The batch's control: the run's stop, and the encodings the user named in
// the list.
BatchControl controlOf(BatchProgress& progress, std::vector<std::optional<Encoding>> encodings) {
    // The stop is passed by address, so a requestStop made during the run is seen by the
    // operation; the encodings are moved in.
    return {&progress.stop, std::move(encodings)};
}

const QString MissingBooks = QStringLiteral("请导入txt格式文件");

// Every book, for a typed text the books' code page cannot hold.
std::vector<Failure> untouched(const std::vector<ByteText>& books) {
    // One TextNotSavable failure per listed book, so each is reported as left unchanged when a
    // typed text cannot be used.
    std::vector<Failure> failures;
    failures.reserve(books.size());
    for (const ByteText& book : books) {
        failures.push_back({book, Problem::TextNotSavable});
    }
    return failures;
}

// Said first when a batch was stopped part way.
QString stoppedText(std::int64_t handled, std::size_t listed) {
    // For example, 3 handled of 10 listed reads as 3 handled and 7 not handled.
    return QStringLiteral("已停止：已处理 %1 个文件，未处理 %2 个文件。")
        .arg(handled)
        .arg(static_cast<std::int64_t>(listed) - handled);
}

}  // namespace

bool MainWindow::batchRunning() const {
    return batch_->running();
}

// Every handler calls this first, so a click on the button of a running batch stops it instead of
// starting another; true means the click was used up. The button stays disabled until runBatch's
// ended callback enables it again.
bool MainWindow::stopRunningBatch() {
    if (!batch_->running()) {
        return false;
    }
    batch_->requestStop();
    if (runningButton_ != nullptr) {
        runningButton_->setText(QStringLiteral("停止中"));
        runningButton_->setEnabled(false);
    }
    return true;
}

// The button's caption and tooltip are saved here and restored when the run ends; meanwhile the
// button reads as a stop button.
void MainWindow::runBatch(Page page, PageButton* button, BatchRun::Job job,
                          std::function<void()> ended) {
    runningButton_ = button;
    const QString caption = button->text();
    const QString tip = button->toolTip();
    showBusy(page, true);
    button->setText(QStringLiteral("停 止"));
    button->setToolTip(
        QStringLiteral("在下一本书之前停下：处理完的书保持处理后的样子，其余的不改动"));
    // When closeWhenDone_ is set, the window closes and the page's own ended callback is skipped,
    // so no summary is shown.
    batch_->start(std::move(job), [this, page, button, caption, tip, ended = std::move(ended)] {
        runningButton_ = nullptr;
        button->setText(caption);
        button->setToolTip(tip);
        button->setEnabled(true);
        showBusy(page, false);
        if (closeWhenDone_) {
            close();  // the user chose to stop and close: nothing more to say
            return;
        }
        ended();
    });
}

void MainWindow::renameListedBooks() {
    if (stopRunningBatch()) {
        return;
    }
    if (workList_->itemCount() == 0) {
        showMessage(QStringLiteral("请先导入文件！"), WarningTitle);
        return;
    }
    const std::vector<ByteText> books = listedPaths(*workList_);
    // The job fills the results and the ended callback reads them; the shared_ptr keeps them alive
    // for both.
    auto results = std::make_shared<std::vector<BookOutcome>>();
    runBatch(
        Page::RenamePage, startButton_,
        [books, results, encodings = workList_->itemEncodings()](BatchProgress& progress) {
            *results = renameBooks(
                books,
                [&progress](const ByteText&, const BookOutcome&) { progress.bookReported(false); },
                controlOf(progress, encodings));
        },
        [this, books, results] {
            std::vector<Failure> failures;
            std::int64_t renamed = 0;
            std::int64_t kept = 0;
            // A stopped run leaves fewer results than books; index still matches the list row, as
            // listedPaths keeps the order.
            for (std::size_t index = 0; index < results->size(); ++index) {
                const BookOutcome& result = (*results)[index];
                // The row shows the path the book really has, renamed or not.
                workList_->setItemPath(static_cast<int>(index), result.path);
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
            showState(Page::RenamePage, PageState::Done);
            QString summary = QStringLiteral("已改名 %1 个文件。").arg(renamed);
            if (kept > 0) {
                summary += QStringLiteral("\n%1 个文件的名字已是书名，未变。").arg(kept);
            }
            // For example, a stop after 4 of 10 books leaves 4 results, so the summary is prefixed
            // with stoppedText(4, 10).
            if (results->size() < books.size()) {
                summary = stoppedText(static_cast<std::int64_t>(results->size()), books.size()) +
                          QStringLiteral("\n") + summary;
            }
            reportFinish(dialogs_, summary, failures);
        });
}

void MainWindow::mergeListedBooks() {
    if (stopRunningBatch()) {
        return;
    }
    if (workList_->itemCount() == 0) {
        showMessage(MissingBooks, ErrorTitle);
        return;
    }
    if (mergeNameBox_->text().isEmpty()) {
        showMessage(QStringLiteral("请为合并后的文件命名！"), ErrorTitle);
        return;
    }
    const auto name = typedText(mergeNameBox_->text());
    const ByteText output = name ? mergedBookPath(outputFolder_, *name) : ByteText();
    // An older file of that name (an earlier merge, or a book) is replaced
    // only when the user says so.
    if (!output.empty() && platform::fileIdentity(output) &&
        !dialogs_.confirm(shownText(output) + QStringLiteral(" 已存在，要用合并后的文件替换它吗？"),
                          QStringLiteral("文件已存在"))) {
        return;
    }
    // Whatever the result, the list is cleared, the state shows Done and the counter is set back
    // to 0.
    const auto finish = [this](const QString& summary, const std::vector<Failure>& failures) {
        showState(Page::MergePage, PageState::Done);
        workList_->clearItems();
        showCount(statusPanel(Page::MergePage), QStringLiteral("0"));
        reportFinish(dialogs_, summary, failures);
    };
    // An unusable name reaches here with an empty output, and the failure is reported without
    // running.
    if (output.empty()) {
        finish({}, {{name.value_or(ByteText()), Problem::BadName}});
        return;
    }
    makeFolder(outputFolder_);
    const std::vector<ByteText> books = listedPaths(*workList_);
    auto result = std::make_shared<MergeResult>();
    runBatch(
        Page::MergePage, mergeButton_,
        [books, output, result, encodings = workList_->itemEncodings()](BatchProgress& progress) {
            *result = mergeBooks(
                books, output,
                [&progress](const ByteText&, const BookOutcome&) { progress.bookReported(false); },
                std::nullopt, controlOf(progress, encodings));
        },
        [this, books, output, result, finish] {
            QString summary;
            if (result->stopped) {
                summary = QStringLiteral("已停止：未写出合并后的文件。");
            } else if (result->written) {
                summary = QStringLiteral("已将 %1 个文件合并为 %2。")
                              .arg(books.size())
                              .arg(shownText(fileNameOf(output)));
            } else {
                summary = QStringLiteral("未写出合并后的文件。");
            }
            finish(summary, result->failures);
        });
}

// Only the first row is split; any other listed books are left untouched.
void MainWindow::splitFirstBook() {
    if (stopRunningBatch()) {
        return;
    }
    if (workList_->itemCount() == 0) {
        showMessage(MissingBooks, ErrorTitle);
        return;
    }
    if (splitNameBox_->text().isEmpty()) {
        showMessage(QStringLiteral("请输入文件名！"), ErrorTitle);
        return;
    }
    const ByteText book = workList_->itemText(0, WorkList::FullPathColumn);
    // The prefix radio button chooses Prefix; otherwise Suffix is used.
    const Numbering numbering = prefixButton_->isChecked() ? Numbering::Prefix : Numbering::Suffix;
    const auto finish = [this](const QString& summary, const std::vector<Failure>& failures) {
        showState(Page::SplitPage, PageState::Done);
        workList_->clearItems();
        reportFinish(dialogs_, summary, failures);
    };
    const auto name = typedText(splitNameBox_->text());
    // A name that cannot be typed fails the book as BadName and clears the list without running.
    if (!name) {
        finish({}, {{book, Problem::BadName}});
        return;
    }
    makeFolder(outputFolder_);
    auto result = std::make_shared<SplitResult>();
    runBatch(
        Page::SplitPage, splitButton_,
        [book, name = *name, numbering, folder = outputFolder_, result,
         told = workList_->itemEncoding(0)](BatchProgress&) {
            // One book is cut whole or not at all: it is not stopped part way.
            *result = splitBook(book, name, numbering, folder, told);
        },
        [result, finish] {
            QString summary;
            // A pieceCount of 0 leaves the summary empty, so only the failures are reported.
            if (result->pieceCount == 1) {
                summary = QStringLiteral("书中只找到一章，写成 1 个文件：%1。")
                              .arg(shownText(fileNameOf(result->piece(1))));
            } else if (result->pieceCount > 1) {
                summary = QStringLiteral("已分割为 %1 个文件：%2 至 %3。")
                              .arg(result->pieceCount)
                              .arg(shownText(fileNameOf(result->piece(1))),
                                   shownText(fileNameOf(result->piece(result->pieceCount))));
            }
            finish(summary, result->failures);
        });
    // Stopping would leave the pieces half made; the button only waits.
    splitButton_->setEnabled(false);
}

void MainWindow::replaceInListedBooks() {
    if (stopRunningBatch()) {
        return;
    }
    if (workList_->itemCount() == 0) {
        showMessage(MissingBooks, ErrorTitle);
        return;
    }
    const std::vector<ByteText> books = listedPaths(*workList_);
    // If either text cannot be typed, nothing runs, and every book is reported as untouched.
    const auto search = typedLines(searchBox_->toPlainText());
    const auto replacement = typedLines(replacementBox_->toPlainText());
    if (!search || !replacement) {
        workList_->clearItems();
        showState(Page::ReplacePage, PageState::Done);
        reportFinish(dialogs_, QStringLiteral("没有替换任何内容。"), untouched(books));
        return;
    }
    // The counter lives in its label: the number it shows when the run
    // starts, and one more for each book really handled, painted about
    // once a frame and at the end on the exact number.
    const StatusPanel& panel = statusPanel(Page::ReplacePage);
    const double start = textToNumber(typedText(panel.countLabel->text()).value_or(ByteText()));
    // occurrences adds up over every reported book; without holds the books that were handled but
    // had no match.
    struct Replaced {
        ReplaceResult result;
        std::int64_t occurrences = 0;
        std::vector<ByteText> without;  // handled, but held no occurrence
    };
    auto done = std::make_shared<Replaced>();
    // This is set before the run and cleared at its end. For example, a label showing 12 with 3
    // books handled paints 15.
    showProgress_ = [this, start] {
        showCount(statusPanel(Page::ReplacePage),
                  shownText(numberToText(start + static_cast<double>(batch_->counted()))));
    };
    runBatch(
        Page::ReplacePage, replaceButton_,
        [books, search = *search, replacement = *replacement, done,
         encodings = workList_->itemEncodings()](BatchProgress& progress) {
            done->result = replaceInBooks(
                books, search, replacement,
                [&progress, &done = *done](const ByteText& book, const BookOutcome& outcome) {
                    // A book counts as handled only when it had no problem and was not a repeat;
                    // only these raise the counter.
                    const bool handled = !outcome.problem && !outcome.repeated;
                    progress.bookReported(handled);
                    done.occurrences += outcome.occurrences;
                    if (handled && outcome.occurrences == 0) {
                        done.without.push_back(book);
                    }
                },
                controlOf(progress, encodings));
        },
        [this, books, done] {
            showProgress_ = nullptr;
            workList_->clearItems();
            showState(Page::ReplacePage, PageState::Done);
            // The number of changed files comes from the result, while the occurrence total comes
            // from the reports.
            const std::size_t changed = done->result.changed.size();
            QString summary = changed == 0 ? QStringLiteral("没有替换任何内容。")
                                           : QStringLiteral("已在 %1 个文件中替换 %2 处。")
                                                 .arg(changed)
                                                 .arg(done->occurrences);
            if (!done->without.empty()) {
                summary += QStringLiteral("\n以下 %1 个文件中没有找到被替换文本：\n%2")
                               .arg(done->without.size())
                               .arg(bookListText(done->without));
            }
            // Fewer reported books than listed means the run was stopped, so the stop line goes
            // first in the summary.
            const std::int64_t handled = batch_->reported();
            if (handled < static_cast<std::int64_t>(books.size())) {
                summary = stoppedText(handled, books.size()) + QStringLiteral("\n") + summary;
            }
            reportFinish(dialogs_, summary, done->result.failures);
        });
}

void MainWindow::insertIntoListedBooks() {
    if (stopRunningBatch()) {
        return;
    }
    if (workList_->itemCount() == 0) {
        showMessage(MissingBooks, ErrorTitle);
        return;
    }
    const std::vector<ByteText> books = listedPaths(*workList_);
    // The two check boxes choose the places: after the second line and at the end of the file.
    const InsertPlaces places{secondLineBox_->isChecked(), endOfFileBox_->isChecked()};
    const auto content = typedLines(contentBox_->toPlainText());
    // Clears the list and sets the counter back to 0, both for text that cannot be typed and after
    // a run.
    const auto finish = [this](const QString& summary, const std::vector<Failure>& failures) {
        showState(Page::InsertPage, PageState::Done);
        showCount(statusPanel(Page::InsertPage), QStringLiteral("0"));
        workList_->clearItems();
        reportFinish(dialogs_, summary, failures);
    };
    if (!content) {
        finish(QStringLiteral("没有插入任何内容。"), untouched(books));
        return;
    }
    auto failures = std::make_shared<std::vector<Failure>>();
    runBatch(
        Page::InsertPage, insertButton_,
        [books, places, content = *content, failures,
         encodings = workList_->itemEncodings()](BatchProgress& progress) {
            *failures = insertIntoBooks(
                books, places, content,
                [&progress](const ByteText&, const BookOutcome& outcome) {
                    progress.bookReported(!outcome.problem && !outcome.repeated);
                },
                controlOf(progress, encodings));
        },
        [this, books, failures, finish] {
            // The count of handled books is the count of books the text was inserted into.
            const std::int64_t inserted = batch_->counted();
            QString summary = inserted == 0
                                  ? QStringLiteral("没有插入任何内容。")
                                  : QStringLiteral("已在 %1 个文件中插入文本。").arg(inserted);
            const std::int64_t handled = batch_->reported();
            if (handled < static_cast<std::int64_t>(books.size())) {
                summary = stoppedText(handled, books.size()) + QStringLiteral("\n") + summary;
            }
            finish(summary, *failures);
        });
}

}  // namespace juanzhi::ui
