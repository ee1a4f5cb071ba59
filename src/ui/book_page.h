#pragma once

#include <QObject>
#include <QStringList>

#include <functional>
#include <map>
#include <string>

#include "books/failure.h"
#include "text/byte_text.h"
#include "ui/batch_run.h"
#include "ui/failure_report.h"
#include "ui/status_panel.h"

class QWidget;

namespace juanzhi::ui {

class PageButton;
class UserDialogs;
class WorkList;

// The five pages in the order of their tabs.
enum class Page : int { RenamePage = 0, MergePage, SplitPage, ReplacePage, InsertPage };
inline constexpr int PageCount = 5;

// What every page works with, all owned by the window.
struct PageServices {
    WorkList& list;
    UserDialogs& dialogs;
    ByteText outputFolder;  // new books go there; the import dialogs open there
    BatchRun& batch;        // one batch at a time, for the whole window
    const bool& closing;    // the window closes once the batch has ended
};

// One page of the tab control: it owns its controls, its status panel
// and its action, and imports books into the window's shared list.
class BookPage : public QObject {
    Q_OBJECT

  public:
    BookPage(Page kind, QWidget* page, PageServices services, QObject* parent);

    Page kind() const { return kind_; }
    QWidget* widget() const { return page_; }
    const StatusPanel& panel() const { return panel_; }
    void showState(PageState state) const;

    // Back to the start, as a page switch leaves every page: nothing
    // imported, a count of 0.
    virtual void reset();
    // Books dropped on the list or given at start, taken as the page's
    // import button takes them; what there is to say goes into `notes`.
    virtual void takeBooks(const QStringList& books, QStringList& notes);
    // Asks the page's running batch to stop; false when it runs none.
    bool stopBatch();

  signals:
    // A batch of this page started or ended: the window takes no other
    // work meanwhile.
    void busy(bool running);

  protected:
    // The page's import button: the books the user chooses, on top of the
    // list.
    void importFiles();
    // From the moment an import starts, the page has nothing imported.
    virtual void beginImport();
    // Puts rows for `files` on top of the list and shows the count; the
    // number of files left out for a name the code page cannot hold.
    int addImportedRows(const QStringList& files);
    // Whether the count label counts the rows (the replace page's counts
    // books handled).
    virtual bool countsRows() const { return true; }

    // After a batch over the listed books, of which `handled` were reached
    // and `failures` failed: the books done leave the list, those not
    // reached and those that failed stay, so that a run again takes exactly
    // them; the state says 已停止, 有错误 or 完成. Returns how many stay.
    int keepUnfinished(std::int64_t handled, const std::vector<Failure>& failures);

    // Runs `job` with `button` as its stop button; `ended` shows what
    // came of it, on the window's thread, unless the window is closing.
    void runBatch(PageButton* button, BatchRun::Job job, std::function<void()> ended);
    // For the last batch's report: where the user named a book's encoding
    // and its bytes say otherwise, "（指定为 GBK，但它像 UTF-8）".
    BookNote toldNote() const;
    // Whether the action may start: a stop is asked for instead while a
    // batch runs, and a missing import or input is said (`missingBooks`).
    bool readyToRun(const QString& missingBooks, const QString& title);
    void showMessage(const QString& text, const QString& title) const;

    WorkList& list() const { return services_.list; }
    UserDialogs& dialogs() const { return services_.dialogs; }
    const ByteText& outputFolder() const { return services_.outputFolder; }
    BatchRun& batch() const { return services_.batch; }

    StatusPanel panel_;

  private:
    void showBusy(bool running);

    const Page kind_;
    QWidget* const page_;
    PageServices services_;
    PageButton* runningButton_ = nullptr;
    // What the rows said, when the last batch started, of encodings named
    // against their books' bytes (found when they were named).
    std::map<std::string, QString> disagreements_;
};

// Said when chosen files were left out: a name with a character the books'
// code page lacks cannot be opened by the operations; empty for none.
QString unnamableNote(int refused);

// One message for whatever an import has to say; empty notes are dropped.
void showNotes(UserDialogs& dialogs, const QStringList& notes);

// The listed books' full paths, in the list's order.
std::vector<ByteText> listedPaths(const WorkList& list);

// Said first when a batch was stopped part way.
QString stoppedText(std::int64_t handled, std::size_t listed);

}  // namespace juanzhi::ui
