/*
 * Drives the split of one book. An import lists it at row 0 and proposes the pieces' name from its
 * first line or its file name. The preview dialog may replace the split options. The split then
 * runs as a batch, and its completion handler asks about existing or leftover piece files and
 * reports. A split refused because pieces already exist is run again through a queued call, this
 * time with replacing allowed.
 */
#include "ui/split_page.h"

#include <QDir>
#include <QTimer>

#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>
#include <memory>

#include "books/file_name.h"
#include "books/rename.h"
#include "books/split.h"
#include "books/title.h"
#include "platform/path.h"
#include "platform/platform.h"
#include "ui/chapter_preview.h"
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
// Places after an "In the …" comment sit inside that group box; the others sit on the page itself.
constexpr Place Import{"超级按钮12", 47, 23, 80, 24};
constexpr Place NameCaption{"透明标签18", 55, 55, 80, 24};
constexpr Place Name{"编辑框5", 47, 79, 88, 24};
constexpr Place Numbering{"分组框7", 32, 111, 120, 80};
// In the numbering box:
constexpr Place Suffix{"单选框1", 20, 18, 80, 24};
constexpr Place Prefix{"单选框2", 20, 43, 80, 24};
constexpr Place Split{"超级按钮13", 47, 204, 80, 24};
constexpr Place Preview{"章节预览按钮", 130, 204, 24, 24};
constexpr Place Panel{"分组框6", 32, 238, 120, 80};
// In the panel:
constexpr Place State{"透明标签19", 16, 16, 88, 32};
}  // namespace layout

}  // namespace

// The suffix choice starts checked, so a fresh page numbers pieces as suffixes.
SplitPage::SplitPage(QWidget* page, PageServices services, QObject* parent)
    : BookPage(Page::SplitPage, page, std::move(services), parent) {
    auto* importButton = makePageButton(page, layout::Import, QStringLiteral("导 入"),
                                        QStringLiteral("选择要分割的书"));
    makePageCaption(page, layout::NameCaption, QStringLiteral("文件名："));
    nameBox_ = makeLineBox(page, layout::Name);
    QGroupBox* numbering = makeGroupBox(page, layout::Numbering, QStringLiteral("序号"));
    suffixButton_ =
        makeChoice<QRadioButton>(numbering, layout::Suffix, QStringLiteral("数字后缀"), true);
    prefixButton_ =
        makeChoice<QRadioButton>(numbering, layout::Prefix, QStringLiteral("数字前缀"), false);
    splitButton_ = makePageButton(page, layout::Split, QStringLiteral("分 割"),
                                  QStringLiteral("在每个章节标题处把书分割为几个文件"));
    previewButton_ =
        makePageButton(page, layout::Preview, QStringLiteral("…"),
                       QStringLiteral("先看看会分出哪些章节，并选择找标题的规则和分法"));
    panel_ = makeStatusPanel(page, layout::Panel, layout::State);

    connect(importButton, &QPushButton::clicked, this, &SplitPage::importSingleFile);
    connect(splitButton_, &QPushButton::clicked, this, &SplitPage::splitFirstBook);
    connect(previewButton_, &QPushButton::clicked, this, &SplitPage::previewChapters);
}

// The numbering choice is kept as it was, while options_ returns to a default SplitOptions and
// drops what a preview chose.
void SplitPage::reset() {
    BookPage::reset();
    nameBox_->clear();
    fileNamed_.clear();
    options_ = {};
}

void SplitPage::previewChapters() {
    if (list().itemCount() == 0) {
        showMessage(QStringLiteral("请导入txt格式文件"), QStringLiteral("错误"));
        return;
    }
    // A name with no code-page form does not stop the preview: an empty ByteText goes to
    // mendFileName instead.
    const auto name = typedText(nameBox_->text());
    auto* preview =
        new ChapterPreview(list().itemText(0, WorkList::FullPathColumn), list().itemEncoding(0),
                           outputFolder(), mendFileName(name.value_or(ByteText())),
                           prefixButton_->isChecked() ? Numbering::Prefix : Numbering::Suffix,
                           options_, widget()->window(),
                           !fileNamed_.isEmpty() && nameBox_->text() == fileNamed_
                               ? QStringLiteral("第一行没有书名，文件按书的文件名命名。")
                               : QString());
    // The dialog deletes itself when closed, and open() returns at once. options_ changes only if
    // the user accepts.
    preview->setAttribute(Qt::WA_DeleteOnClose);
    connect(preview, &QDialog::accepted, this, [this, preview] { options_ = preview->options(); });
    preview->open();
}

void SplitPage::importSingleFile() {
    // Called before the file dialog, so it runs even when the user cancels.
    beginImport();
    makeFolder(outputFolder());
    if (const auto chosen = dialogs().chooseFile()) {
        // The note is given the count of books not listed: 1 when addSingleBook refused the path.
        showNotes(dialogs(), {unnamableNote(addSingleBook(*chosen) ? 0 : 1)});
    }
}

void SplitPage::takeBooks(const QStringList& books, QStringList& notes) {
    beginImport();
    // books must not be empty. Only the first is added and the rest are counted; for example,
    // three dropped books list one and note 2 not imported.
    notes << unnamableNote(addSingleBook(books.first()) ? 0 : 1);
    if (books.size() > 1) {
        notes << QStringLiteral("分割文档只导入第一个txt文档，另有 %1 个未导入")
                     .arg(books.size() - 1);
    }
}

bool SplitPage::addSingleBook(const QString& file) {
    const auto path = chosenPath(file);
    if (!path) {
        return false;
    }
    // The path is converted before any row is inserted, so a name the code page cannot hold leaves
    // the list untouched.
    list().insertItem(0, ByteText("1"));
    list().setItemPath(0, *path);
    showState(PageState::Imported);

    // Only as much of the first line as a title can take: a book of one
    // huge line must not come into the name box whole.
    const ByteText firstLine = readTitleLine(*path);
    const TitleStyle style = detectTitleStyle(firstLine);
    // A first line that is already the text, or that holds no title, names
    // no pieces, as it names no book: the book's file name does.
    const bool sentence = style == TitleStyle::PlainLine && readsAsSentence(firstLine);
    const QString title = sentence ? QString() : shownText(extractTitle(firstLine, style));
    // A heading's title fills the box and leaves fileNamed_ empty. A sentence, or an empty title,
    // puts the book's file name into both fileNamed_ and the box.
    fileNamed_ = title.isEmpty() ? shownText(bookNameOf(*path)) : QString();
    nameBox_->setText(title.isEmpty() ? fileNamed_ : title);
    return true;
}

void SplitPage::splitFirstBook() {
    const QString error = QStringLiteral("错误");
    if (!readyToRun(QStringLiteral("请导入txt格式文件"), error)) {
        return;
    }
    // Only an empty box is refused here; a text with no code-page form is caught in
    // splitListedBook and reported as a failure of the book.
    if (nameBox_->text().isEmpty()) {
        showMessage(QStringLiteral("请输入文件名！"), error);
        return;
    }
    splitListedBook(ExistingPieces::Refuse);
}

void SplitPage::splitListedBook(ExistingPieces existing) {
    // The book, numbering and name are read each time a run starts, so a retry after the replace
    // question uses the controls as they stand then.
    const ByteText book = list().itemText(0, WorkList::FullPathColumn);
    const Numbering numbering = prefixButton_->isChecked() ? Numbering::Prefix : Numbering::Suffix;
    const auto finish = [this](const QString& summary, const std::vector<Failure>& failures) {
        // A book that could not be cut stays, to be cut again.
        if (failures.empty()) {
            list().clearItems();
            showState(PageState::Done);
        } else {
            showState(PageState::Failed);
        }
        reportFinish(dialogs(), summary, failures,
                     QDir::toNativeSeparators(shownText(outputFolder())), toldNote());
    };
    const auto name = typedText(nameBox_->text());
    if (!name) {
        // One BadName failure, reported before any folder is made or batch started.
        finish({}, {{book, Problem::BadName}});
        return;
    }
    makeFolder(outputFolder());
    // Shared between the worker, which fills it, and the completion handler, which reads it. The
    // worker gets copies of every other input and so touches no widget.
    auto result = std::make_shared<SplitResult>();
    runBatch(
        splitButton_,
        [book, name = *name, numbering, folder = outputFolder(), result,
         told = list().itemEncoding(0), options = options_, existing](BatchProgress&) {
            // One book is cut whole or not at all: it is not stopped part way.
            *result = splitBook(book, name, numbering, folder, told, options, existing);
        },
        [this, result, finish] {
            // Files of the pieces' names: replaced only if the user says so.
            const auto& failures = result->failures;
            // The user is asked only when every failure is PieceExists; a mix of problems goes
            // straight to the report.
            if (!failures.empty() &&
                std::all_of(failures.begin(), failures.end(), [](const Failure& failure) {
                    return failure.problem == Problem::PieceExists;
                })) {
                std::vector<ByteText> there;
                for (const Failure& failure : failures) {
                    there.push_back(failure.path);
                }
                if (dialogs().confirm(
                        QStringLiteral("%1 个同名的文件已存在：\n%2\n要用分割出的文件替换它们吗？")
                            .arg(there.size())
                            .arg(bookListText(there)),
                        QStringLiteral("文件已存在"))) {
                    // Once this run's end has been handled.
                    QTimer::singleShot(0, this,
                                       [this] { splitListedBook(ExistingPieces::Replace); });
                } else {
                    // Declining leaves the book listed with no report; the state returns to
                    // Imported.
                    showState(PageState::Imported);
                }
                return;
            }
            QString summary;
            // A pieceCount of 0 leaves the summary empty. Pieces are numbered from 1, so 12 pieces
            // name piece(1) and piece(12).
            if (result->pieceCount == 1) {
                summary = QStringLiteral("书中只找到一章，写成 1 个文件：%1。")
                              .arg(shownText(fileNameOf(result->piece(1))));
            } else if (result->pieceCount > 1) {
                summary = QStringLiteral("已分割为 %1 个文件：%2 至 %3。")
                              .arg(result->pieceCount)
                              .arg(shownText(fileNameOf(result->piece(1))),
                                   shownText(fileNameOf(result->piece(result->pieceCount))));
            }
            // An earlier split's pieces beyond this one's would pass for its
            // own: named, and removed if the user says so.
            const std::vector<ByteText>& older = result->earlierPieces;
            // Asked only after a split with no failures. The removal failures, not the split's,
            // then go to finish, so the list is cleared only if every old piece was removed.
            if (failures.empty() && !older.empty() &&
                dialogs().confirm(
                    QStringLiteral("先前分割留下的 %1 个文件这次没有被覆盖：\n%2\n要删除它们吗？")
                        .arg(older.size())
                        .arg(bookListText(older)),
                    QStringLiteral("先前的分割"))) {
                std::vector<Failure> notRemoved;
                for (const ByteText& path : older) {
                    if (const auto removed = platform::removeFile(path);
                        removed != platform::FileError::None) {
                        notRemoved.push_back({path, writeProblem(removed)});
                    }
                }
                // For example, 5 older pieces with 1 not removed report 4 deleted.
                summary += QStringLiteral("\n已删除先前分割留下的 %1 个文件。")
                               .arg(static_cast<std::int64_t>(older.size() - notRemoved.size()));
                finish(summary, notRemoved);
                return;
            }
            finish(summary, failures);
        });
    // Stopping would leave the pieces half made; the button only waits.
    splitButton_->setEnabled(false);
}

}  // namespace juanzhi::ui
