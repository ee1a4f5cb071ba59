/*
 * Gives each tab page the shared work of importing books into the window's list, running one batch
 * on the window's BatchRun and trimming the list afterwards. An import adds rows in chunks and
 * marks the page imported. A run is first checked by readyToRun; runBatch then turns the clicked
 * button into a stop button, snapshots the rows' encoding disagreements and starts the job, and
 * its ended callback restores the button and the controls before the page's own report. After the
 * batch, keepUnfinished rebuilds the list from the rows not done.
 */
#include "ui/book_page.h"

#include <QGroupBox>
#include <QWidget>

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>

#include "ui/output_folder.h"
#include "ui/page_button.h"
#include "ui/screen_text.h"
#include "ui/user_dialogs.h"
#include "ui/work_list.h"

namespace juanzhi::ui {

namespace {

const QString ChooseFilesTitle = QStringLiteral("选择多个文件");

QString countText(int count) {
    return shownText(numberToText(static_cast<std::int32_t>(count)));
}

}  // namespace

// Returns an empty string for zero, so that showNotes drops it and no message appears.
QString unnamableNote(int refused) {
    if (refused == 0) {
        return {};
    }
    return QStringLiteral("%1 个文件的名字含有GBK中没有的字符，未导入").arg(refused);
}

void showNotes(UserDialogs& dialogs, const QStringList& notes) {
    // Empty notes are removed from a copy; if nothing is left, no dialog opens.
    QStringList shown = notes;
    shown.removeAll(QString());
    if (!shown.isEmpty()) {
        dialogs.showMessage(shown.join(QLatin1Char('\n')), QStringLiteral("提示"));
    }
}

std::vector<ByteText> listedPaths(const WorkList& list) {
    std::vector<ByteText> paths;
    paths.reserve(static_cast<std::size_t>(list.itemCount()));
    for (int index = 0; index < list.itemCount(); ++index) {
        paths.push_back(list.itemText(index, WorkList::FullPathColumn));
    }
    return paths;
}

// A row is kept when the batch never reached it (its index is at or past `handled`) or its path is
// among the failures. Example: five rows, handled 3, a failure for row 1's path: rows 1, 3 and 4
// stay, in that order, and the state is Stopped since 3 is under 5.
int BookPage::keepUnfinished(std::int64_t handled, const std::vector<Failure>& failures) {
    std::unordered_set<std::string> failed;
    for (const Failure& failure : failures) {
        failed.emplace(failure.path.bytes());
    }
    struct Row {
        ByteText path;
        std::optional<Encoding> encoding;
    };
    std::vector<Row> kept;
    for (int index = 0; index < list().itemCount(); ++index) {
        ByteText path = list().itemText(index, WorkList::FullPathColumn);
        if (index >= handled || failed.contains(std::string(path.bytes()))) {
            kept.push_back({std::move(path), list().itemEncoding(index)});
        }
    }
    // Measured before the list is cleared; afterwards the count would be that of the kept rows.
    const bool stopped = handled < list().itemCount();
    // Listed again in one change of the view, numbered from 1 as an import
    // is: removing rows one by one from the top of 20,000 would take long.
    list().clearItems();
    std::vector<ByteText> paths;
    paths.reserve(kept.size());
    for (const Row& row : kept) {
        paths.push_back(row.path);
    }
    list().insertItems(0, 1, paths);
    // Clearing drops the rows' encodings, so each kept row gets back the one it had, by its new
    // position.
    for (std::size_t index = 0; index < kept.size(); ++index) {
        list().setItemEncoding(static_cast<int>(index), kept[index].encoding);
    }
    // A stop outranks failures, which outrank a clean finish.
    showState(stopped             ? PageState::Stopped
              : !failures.empty() ? PageState::Failed
                                  : PageState::Done);
    return static_cast<int>(kept.size());
}

// The unhandled count is the listed count less `handled`, e.g. 20 listed and 8 handled gives 12.
QString stoppedText(std::int64_t handled, std::size_t listed) {
    return QStringLiteral("已停止：已处理 %1 个文件，未处理 %2 个文件。")
        .arg(handled)
        .arg(static_cast<std::int64_t>(listed) - handled);
}

BookPage::BookPage(Page kind, QWidget* page, PageServices services, QObject* parent)
    : QObject(parent), kind_(kind), page_(page), services_(std::move(services)) {}

void BookPage::showState(PageState state) const {
    ui::showState(panel_, state);
}

void BookPage::reset() {
    showState(PageState::NotImported);
    showCount(panel_, QStringLiteral("0"));
}

void BookPage::beginImport() {
    showState(PageState::NotImported);
}

void BookPage::importFiles() {
    beginImport();
    makeFolder(outputFolder());  // the dialog opens there
    const int refused = addImportedRows(
        dialogs().chooseFiles(ChooseFilesTitle, TextFilter, shownText(outputFolder())));
    showNotes(dialogs(), {unnamableNote(refused)});
}

void BookPage::takeBooks(const QStringList& books, QStringList& notes) {
    beginImport();
    notes << unnamableNote(addImportedRows(books));
}

// Pending paths are flushed every RowsAtOnce rows and once at the end. Example: 10,000 chosen
// files, none refused, go in as three inserts at rows 0, 4096 and 8192, of 4096, 4096 and 1808
// rows, each numbered from first + 1.
int BookPage::addImportedRows(const QStringList& files) {
    if (files.isEmpty()) {
        return 0;
    }
    // Rows go in by the thousand, each thousand in one change of the list,
    // and the count climbs as they arrive.
    constexpr std::size_t RowsAtOnce = 4096;
    std::vector<ByteText> paths;
    paths.reserve(std::min<std::size_t>(static_cast<std::size_t>(files.size()), RowsAtOnce));
    int row = 0;
    int refused = 0;
    const auto addPaths = [&] {
        // `row` already counts the pending paths, so subtracting them gives the row where this
        // chunk begins.
        const int first = row - static_cast<int>(paths.size());
        list().insertItems(first, static_cast<std::int32_t>(first + 1), paths);
        paths.clear();
        if (countsRows()) {
            showCount(panel_, countText(list().itemCount()));
        }
    };
    for (const QString& file : files) {
        auto path = chosenPath(file);
        if (!path) {
            ++refused;  // a name the code page cannot hold would open another file
            continue;
        }
        paths.push_back(std::move(*path));
        ++row;
        if (paths.size() == RowsAtOnce) {
            addPaths();
        }
    }
    addPaths();
    // Refused files never advance `row`, so an import where every file was refused leaves the
    // state as beginImport set it.
    if (row > 0) {
        showState(PageState::Imported);
    }
    return refused;
}

void BookPage::showMessage(const QString& text, const QString& title) const {
    services_.dialogs.showMessage(text, title);
}

bool BookPage::readyToRun(const QString& missingBooks, const QString& title) {
    // Clicking the action while this page's batch runs asks it to stop instead of starting
    // anything.
    if (stopBatch()) {
        return false;
    }
    disagreements_.clear();  // what the last batch was told says nothing of this action
    if (list().itemCount() == 0) {
        showMessage(missingBooks, title);
        return false;
    }
    return true;
}

bool BookPage::stopBatch() {
    // `runningButton_` is set only while a batch started by this page runs, so a batch started by
    // another page is not stopped from here. The button stays disabled until the ended callback
    // enables it again.
    if (runningButton_ == nullptr || !batch().running()) {
        return false;
    }
    batch().requestStop();
    runningButton_->setText(QStringLiteral("停止中"));
    runningButton_->setEnabled(false);
    return true;
}

void BookPage::runBatch(PageButton* button, BatchRun::Job job, std::function<void()> ended) {
    runningButton_ = button;
    // A snapshot of the rows' disagreements at start, keyed by full path bytes, for toldNote to
    // use in the report.
    disagreements_.clear();
    for (int row = 0; row < list().itemCount(); ++row) {
        if (const QString against = list().disagreement(row); !against.isEmpty()) {
            disagreements_.emplace(list().itemText(row, WorkList::FullPathColumn).bytes(), against);
        }
    }
    // The caption and tooltip are kept so that the ended callback can put them back.
    const QString caption = button->text();
    const QString tip = button->toolTip();
    showBusy(true);
    button->setText(QStringLiteral("停 止"));
    button->setToolTip(
        QStringLiteral("在下一本书之前停下：处理完的书保持处理后的样子，其余的不改动"));
    batch().start(std::move(job), [this, button, caption, tip, ended = std::move(ended)] {
        // Cleared before showBusy(false), which skips `runningButton_`, so that every direct child
        // control is enabled again.
        runningButton_ = nullptr;
        button->setText(caption);
        button->setToolTip(tip);
        button->setEnabled(true);
        showBusy(false);
        if (!services_.closing) {
            // A question to stop the batch and close, still open, has no
            // more to ask: the batch's own report follows.
            dialogs().dismissQuestion();
            ended();
        }
    });
}

BookNote BookPage::toldNote() const {
    // The map is copied into the returned function, so the note stays as it was even after a later
    // batch replaces `disagreements_`. A book not in it gets an empty note.
    return [disagreements = disagreements_](const ByteText& book) {
        const auto found = disagreements.find(std::string(book.bytes()));
        return found != disagreements.end() ? QStringLiteral("（%1）").arg(found->second)
                                            : QString();
    };
}

// While a batch runs, only its stop button and the status panel take part.
void BookPage::showBusy(bool running) {
    for (QWidget* control : page_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Only direct children of the page are switched; the status panel's box stays enabled
        // either way.
        if (control != runningButton_ && control != panel_.box) {
            control->setEnabled(!running);
        }
    }
    emit busy(running);
}

}  // namespace juanzhi::ui
