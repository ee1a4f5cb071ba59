/*
 * Builds the 插入文本 page and runs its one batch, which puts the typed text into every listed book in
 * place, as a second line, at the end, or both. The constructor places the controls and wires the
 * import and insert buttons. insertIntoListedBooks copies the choices before the batch starts, so
 * the work function reads only its own copies. When the batch ends, it reports back on the page's
 * side.
 */
#include "ui/insert_page.h"

#include <QCheckBox>
#include <QPlainTextEdit>

#include <memory>
#include <vector>

#include "books/insert.h"
#include "ui/failure_report.h"
#include "ui/page_button.h"
#include "ui/page_controls.h"
#include "ui/screen_text.h"
#include "ui/work_list.h"

namespace juanzhi::ui {

namespace {

// Where the page's controls stand.
namespace layout {
constexpr Place Import{"超级按钮8", 47, 19, 80, 24};
// The two choices below are made with this box as their parent, so their positions count from the
// box, not from the page.
constexpr Place Places{"分组框3", 32, 50, 120, 77};
// In the places box:
constexpr Place SecondLine{"选择框1", 24, 23, 72, 16};
constexpr Place EndOfFile{"选择框2", 24, 49, 72, 16};
constexpr Place ContentCaption{"透明标签8", 39, 127, 80, 24};
constexpr Place Content{"编辑框2", 32, 147, 120, 50};
constexpr Place Insert{"超级按钮9", 47, 205, 80, 24};
constexpr Place Panel{"分组框4", 32, 238, 120, 80};
// In the panel:
constexpr Place State{"透明标签9", 16, 16, 88, 32};
constexpr Place CountCaption{"透明标签10", 24, 50, 32, 24};
constexpr Place Count{"透明标签11", 64, 50, 32, 24};
}  // namespace layout

}  // namespace

InsertPage::InsertPage(QWidget* page, PageServices services, QObject* parent)
    : BookPage(Page::InsertPage, page, std::move(services), parent) {
    auto* importButton = makePageButton(page, layout::Import, QStringLiteral("导 入"),
                                        QStringLiteral("选择要插入文字的书，可以多选"));
    QGroupBox* places = makeGroupBox(page, layout::Places, QStringLiteral("插入位置"));
    secondLineBox_ =
        makeChoice<QCheckBox>(places, layout::SecondLine, QStringLiteral("第二行"), false);
    // Only 文件末尾 starts ticked, so an untouched page appends the text to each book's end.
    endOfFileBox_ =
        makeChoice<QCheckBox>(places, layout::EndOfFile, QStringLiteral("文件末尾"), true);
    makePageCaption(page, layout::ContentCaption, QStringLiteral("欲插入内容："));
    contentBox_ = makeLinesBox(page, layout::Content);
    insertButton_ = makePageButton(page, layout::Insert, QStringLiteral("插 入"),
                                   QStringLiteral("在列表中的每本书里插入文字"));
    // The panel is made from three places: the state label, and the caption and value of the
    // count.
    panel_ =
        makeCountingPanel(page, layout::Panel, layout::State, layout::CountCaption, layout::Count);

    connect(importButton, &QPushButton::clicked, this, &InsertPage::importFiles);
    connect(insertButton_, &QPushButton::clicked, this, &InsertPage::insertIntoListedBooks);
}

void InsertPage::insertIntoListedBooks() {
    // Nothing starts unless readyToRun agrees; the two texts are the message and title it is
    // given.
    if (!readyToRun(QStringLiteral("请导入txt格式文件"), QStringLiteral("错误"))) {
        return;
    }
    // The paths, places and text are taken now, by value, so changes to the list or the boxes
    // during the run cannot reach the books being handled.
    const std::vector<ByteText> books = listedPaths(list());
    const InsertPlaces places{secondLineBox_->isChecked(), endOfFileBox_->isChecked()};
    const TypedText content = typedLines(contentBox_->toPlainText());
    const auto finish = [this](const QString& summary, std::int64_t handled,
                               const std::vector<Failure>& failures) {
        // keepUnfinished gets how many books were handled and which failed, and its result is the
        // count the panel shows.
        const int kept = keepUnfinished(handled, failures);
        showCount(panel_, QString::number(kept));
        reportFinish(dialogs(), summary, failures, {}, toldNote());
    };
    // Shared so that the work function can fill it and the finishing function, which runs after
    // it, can read the same vector.
    auto failures = std::make_shared<std::vector<Failure>>();
    runBatch(
        insertButton_,
        [books, places, content, failures,
         encodings = list().itemEncodings()](BatchProgress& progress) {
            *failures =
                insertIntoBooks(books, places, content,
                                [&progress](const ByteText&, const BookOutcome& outcome) {
                                    // Only a book the text went into is counted: with no
                                    // place ticked, every book stays as it was.
                                    progress.bookReported(outcome.changed && !outcome.repeated);
                                },
                                {&progress.stop, encodings});
        },
        [this, books, failures, finish] {
            // counted() includes only books reported true, those changed and not repeated; so with
            // no place ticked it stays 0 even when every book was handled.
            const std::int64_t inserted = batch().counted();
            QString summary = inserted == 0
                                  ? QStringLiteral("没有插入任何内容。")
                                  : QStringLiteral("已在 %1 个文件中插入文本。").arg(inserted);
            const std::int64_t handled = batch().reported();
            // Fewer books reported than listed means the batch stopped early: with 10 books and 4
            // reported, the stop line goes above the summary.
            if (handled < static_cast<std::int64_t>(books.size())) {
                summary = stoppedText(handled, books.size()) + QStringLiteral("\n") + summary;
            }
            finish(summary, handled, *failures);
        });
}

}  // namespace juanzhi::ui
