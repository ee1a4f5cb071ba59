#pragma once

#include <QList>
#include <QMargins>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <array>
#include <atomic>
#include <memory>

#include "platform/path.h"
#include "text/byte_text.h"
#include "ui/book_page.h"
#include "ui/status_panel.h"

class QPushButton;
class QThread;

namespace juanzhi::ui {

class BatchRun;
struct DroppedFiles;
class PageTabs;
class UserDialogs;
class WorkList;

// The one window: the page tabs on the left, the shared work list on the
// right, the close button and a note below. Each page owns its controls
// and its action; the window holds what they share.
class MainWindow : public QWidget {
    Q_OBJECT

  public:
    static constexpr int OuterWidth = 568;  // frame and title bar included
    static constexpr int OuterHeight = 412;

    // New files (merged books, split pieces) go to `outputFolder`, created
    // when first needed; the import dialogs start there.
    explicit MainWindow(UserDialogs& dialogs, ByteText outputFolder = programDirectory(),
                        QWidget* parent = nullptr);
    ~MainWindow() override;

    WorkList& workList() const { return *workList_; }
    const StatusPanel& statusPanel(Page page) const;
    BookPage& page(Page page) const;

    void showState(Page page, PageState state);
    void showMessage(const QString& text, const QString& title);

    // After a switch to another page: every page starts again, empty.
    void resetPages();
    void closeMainWindow();

    // Files dropped on the work list: the books among them are imported as
    // the shown page's import button imports them; the rest are counted.
    // Dropped folders are searched beside the window, which takes no other
    // work meanwhile; `importing` says whether that is still going on.
    void importDropped(const QList<QUrl>& urls);
    bool importing() const { return walk_ != nullptr; }
    // Books named when the program was started (by a file manager's "open
    // with", say), taken as dropped on the list: into the page shown. A
    // relative path is taken from `startedIn`, the folder it was started in.
    void importGiven(const QStringList& paths, const QString& startedIn);

    // Whether a page's batch is running: the window then takes no other
    // work until it has ended.
    bool batchRunning() const;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void fitOuterSizeAndCentre();
    void adoptLateFrame();
    void showBusy(bool running);
    void takeDropped(const DroppedFiles& dropped);
    void endWalk();
    Page shownPage() const;

    UserDialogs& dialogs_;
    const ByteText outputFolder_;
    PageTabs* tabs_ = nullptr;
    WorkList* workList_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    BatchRun* batch_ = nullptr;
    bool closeWhenDone_ = false;
    QThread* walk_ = nullptr;  // the search through dropped folders
    std::shared_ptr<std::atomic<bool>> stopWalk_;
    std::array<BookPage*, PageCount> pages_{};

    QMargins fittedFrame_;
};

}  // namespace juanzhi::ui
