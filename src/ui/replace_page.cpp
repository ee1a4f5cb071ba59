/*
 * The replace page: two multi-line boxes for the text to find and its replacement, a replace
 * button, and a status panel counting handled files. Replacing copies the listed paths and both
 * texts, and runBatch runs replaceInBooks. Its per-book callback reports progress and tallies
 * occurrences and matchless books into a shared Replaced record. While the run lasts, a connection
 * to the batch's progressed signal repaints the count. The finishing lambda removes that
 * connection, keeps the unfinished books and reports changed files, occurrences, books without a
 * match and any stop.
 */
#include "ui/replace_page.h"

#include <QPlainTextEdit>

#include <memory>
#include <vector>

#include "books/replace.h"
#include "ui/failure_report.h"
#include "ui/page_button.h"
#include "ui/page_controls.h"
#include "ui/screen_text.h"
#include "ui/transparent_label.h"
#include "ui/work_list.h"

namespace juanzhi::ui {

namespace {

// Where the page's controls stand.
namespace layout {
constexpr Place Import{"超级按钮10", 47, 19, 80, 24};
constexpr Place SearchCaption{"透明标签12", 32, 47, 80, 24};
constexpr Place Search{"编辑框3", 32, 70, 120, 36};
constexpr Place ReplacementCaption{"透明标签13", 32, 112, 80, 24};
constexpr Place Replacement{"编辑框4", 32, 134, 120, 36};
constexpr Place Replace{"超级按钮11", 47, 188, 80, 24};
constexpr Place Panel{"分组框5", 32, 238, 120, 80};
// In the panel:
constexpr Place State{"透明标签14", 16, 16, 88, 32};
// The before-caption, count and after-caption labels make one line inside the panel, left to
// right.
constexpr Place CountBefore{"透明标签15", 4, 49, 46, 24};
constexpr Place Count{"透明标签16", 51, 49, 24, 24};
constexpr Place CountAfter{"透明标签17", 79, 49, 38, 24};
}  // namespace layout

}  // namespace

ReplacePage::ReplacePage(QWidget* page, PageServices services, QObject* parent)
    : BookPage(Page::ReplacePage, page, std::move(services), parent) {
    auto* importButton = makePageButton(page, layout::Import, QStringLiteral("导 入"),
                                        QStringLiteral("选择要替换文字的书，可以多选"));
    makePageCaption(page, layout::SearchCaption, QStringLiteral("被替换文本："));
    searchBox_ = makeLinesBox(page, layout::Search);
    makePageCaption(page, layout::ReplacementCaption, QStringLiteral("替换为："));
    replacementBox_ = makeLinesBox(page, layout::Replacement);
    replaceButton_ = makePageButton(page, layout::Replace, QStringLiteral("替 换"),
                                    QStringLiteral("在列表中的每本书里替换文字"));
    panel_ = makeStatusPanel(page, layout::Panel, layout::State);
    makeLabel(panel_.box, layout::CountBefore, QStringLiteral("已处理："), LabelKind::Caption);
    panel_.countLabel = makeLabel(panel_.box, layout::Count, QStringLiteral("0"), LabelKind::Count);
    makeLabel(panel_.box, layout::CountAfter, QStringLiteral("个文件"), LabelKind::Caption);

    connect(importButton, &QPushButton::clicked, this, &ReplacePage::importFiles);
    connect(replaceButton_, &QPushButton::clicked, this, &ReplacePage::replaceInListedBooks);
}

// The count starts again from 0 on each import, so it adds up over several runs on the same list.
void ReplacePage::beginImport() {
    BookPage::beginImport();
    showCount(panel_, QStringLiteral("0"));
}

void ReplacePage::replaceInListedBooks() {
    if (!readyToRun(QStringLiteral("请导入txt格式文件"), QStringLiteral("错误"))) {
        return;
    }
    const std::vector<ByteText> books = listedPaths(list());
    const TypedText search = typedLines(searchBox_->toPlainText());
    const TypedText replacement = typedLines(replacementBox_->toPlainText());
    // The counter lives in its label: the number it shows when the run
    // starts, and one more for each book really handled, painted about
    // once a frame and at the end on the exact number.
    const double start = textToNumber(typedText(panel_.countLabel->text()).value_or(ByteText()));
    const auto showCounted = connect(&batch(), &BatchRun::progressed, this, [this, start] {
        showCount(panel_, shownText(numberToText(start + static_cast<double>(batch().counted()))));
    });
    struct Replaced {
        ReplaceResult result;
        std::int64_t occurrences = 0;
        std::vector<ByteText> without;  // handled, but held no occurrence
    };
    auto done = std::make_shared<Replaced>();
    runBatch(
        replaceButton_,
        [books, search, replacement, done,
         encodings = list().itemEncodings()](BatchProgress& progress) {
            done->result = replaceInBooks(
                books, search, replacement,
                [&progress, &done = *done](const ByteText& book, const BookOutcome& outcome) {
                    // A book with a problem, or one listed again, does not advance the counter.
                    const bool handled = !outcome.problem && !outcome.repeated;
                    progress.bookReported(handled);
                    // Occurrences are summed over every outcome, whether the book was handled or
                    // not.
                    done.occurrences += outcome.occurrences;
                    if (handled && outcome.occurrences == 0) {
                        done.without.push_back(book);
                    }
                },
                {&progress.stop, encodings});
        },
        [this, books, done, showCounted] {
            // The connection is removed so the count stops following this run's progress.
            disconnect(showCounted);
            keepUnfinished(batch().reported(), done->result.failures);
            const std::size_t changed = done->result.changed.size();
            // With no changed file the summary says nothing was replaced and leaves out the
            // occurrence total.
            QString summary = changed == 0 ? QStringLiteral("没有替换任何内容。")
                                           : QStringLiteral("已在 %1 个文件中替换 %2 处。")
                                                 .arg(changed)
                                                 .arg(done->occurrences);
            if (!done->without.empty()) {
                summary += QStringLiteral("\n以下 %1 个文件中没有找到被替换文本：\n%2")
                               .arg(done->without.size())
                               .arg(bookListText(done->without, toldNote()));
            }
            const std::int64_t handled = batch().reported();
            // Fewer books reported than listed means the run was stopped: with 6 books and 4
            // reported, the stop notice for 4 of 6 goes before the summary.
            if (handled < static_cast<std::int64_t>(books.size())) {
                summary = stoppedText(handled, books.size()) + QStringLiteral("\n") + summary;
            }
            reportFinish(dialogs(), summary, done->result.failures, {}, toldNote());
        });
}

}  // namespace juanzhi::ui
