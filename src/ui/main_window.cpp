#include "ui/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QThread>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <utility>

#include "text/byte_text.h"
#include "ui/batch_run.h"
#include "ui/dropped_files.h"
#include "ui/insert_page.h"
#include "ui/look.h"
#include "ui/merge_page.h"
#include "ui/output_folder.h"
#include "ui/page_controls.h"
#include "ui/page_tabs.h"
#include "ui/rename_page.h"
#include "ui/replace_page.h"
#include "ui/screen_text.h"
#include "ui/split_page.h"
#include "ui/transparent_label.h"
#include "ui/user_dialogs.h"
#include "ui/work_list.h"

namespace juanzhi::ui {

namespace {

// Every control lies inside this corner of the client area; a platform with
// a thicker frame than the layout assumed gets a larger window, not clipped
// controls.
constexpr QSize SmallestClientSize(562, 383);

// Where the window's own controls stand, from its client area's corner.
namespace layout {
constexpr QRect Tabs{9, 9, 160, 327};
constexpr QRect List{177, 8, 384, 355};
constexpr QRect Close{48, 344, 104, 32};
constexpr Place Note{"透明标签20", 189, 366, 328, 16};
}  // namespace layout

// The note under the list names the folder new books go to, shortly where
// it can; a name still too long loses its middle, and the whole path shows
// when the pointer rests on the note.
void makeNote(QWidget* window, const ByteText& folder) {
    const QString lead = QStringLiteral("注意：合并文档以及分割文档的保存目录为");
    TransparentLabel* note = makeLabel(window, layout::Note, lead, LabelKind::Note);
    const int room = layout::Note.width - note->fontMetrics().horizontalAdvance(lead);
    note->setText(lead + note->fontMetrics().elidedText(shortOutputFolderName(folder),
                                                        Qt::ElideMiddle, room));
    if (note->text() != lead + outputFolderName(folder)) {
        note->setToolTip(lead + outputFolderName(folder));
    }
}

}  // namespace

MainWindow::MainWindow(UserDialogs& dialogs, ByteText outputFolder, QWidget* parent)
    // Windows takes the fixed size only from a frame without sizing
    // borders; other systems ignore the hint.
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      dialogs_(dialogs),
      outputFolder_(std::move(outputFolder)) {
    setWindowTitle(QStringLiteral("卷帙坊-测试版"));
    setWindowIcon(programIcon());
    setFixedSize(OuterWidth, OuterHeight);

    // The pages work on the list, but Tab reaches it after their controls:
    // it joins the window once they are made.
    workList_ = new WorkList(nullptr);
    workList_->setObjectName(QStringLiteral("超级列表框1"));
    batch_ = new BatchRun(this);

    tabs_ = new PageTabs(this);
    tabs_->setObjectName(QStringLiteral("高级选择夹1"));
    tabs_->setGeometry(layout::Tabs);
    const PageServices services{*workList_, dialogs_, outputFolder_, *batch_, closeWhenDone_};
    const QString outputHint = QStringLiteral("<c=red>注意：%1后的文件存放在%2</c>");
    pages_ = {
        new RenamePage(
            tabs_->addPage(
                QStringLiteral("批量改名"),
                QStringLiteral("<c=red>从txt文档第一行提取文章名并用以重命名该txt文档</c>")),
            services, this),
        new MergePage(
            tabs_->addPage(QStringLiteral("合并文档"),
                           outputHint.arg(QStringLiteral("合并"), outputFolderName(outputFolder_))),
            services, this),
        new SplitPage(
            tabs_->addPage(QStringLiteral("分割文档"),
                           outputHint.arg(QStringLiteral("分割"), outputFolderName(outputFolder_))),
            services, this),
        new ReplacePage(tabs_->addPage(QStringLiteral("文本替换"),
                                       QStringLiteral("<c=red>注意：可批量操作</c>")),
                        services, this),
        new InsertPage(tabs_->addPage(QStringLiteral("插入文本"),
                                      QStringLiteral("<c=red>注意：可批量操作</c>")),
                       services, this),
    };
    for (BookPage* page : pages_) {
        connect(page, &BookPage::busy, this, &MainWindow::showBusy);
    }
    workList_->setParent(this);
    workList_->setGeometry(layout::List);
    workList_->show();

    connect(workList_, &WorkList::dropped, this, &MainWindow::importDropped);
    // Delete takes the selected book off the list (the book itself stays).
    auto* takeOff = new QShortcut(QKeySequence(Qt::Key_Delete), workList_);
    takeOff->setContext(Qt::WidgetShortcut);
    connect(takeOff, &QShortcut::activated, this, [this] {
        const int row = workList_->selectedIndex();
        if (row < 0) {
            return;
        }
        workList_->removeRow(row);
        workList_->selectIndex(std::min(row, workList_->itemCount() - 1));
        // The replace page counts books handled, not rows.
        if (shownPage() != Page::ReplacePage) {
            showCount(statusPanel(shownPage()), QString::number(workList_->itemCount()));
        }
    });

    closeButton_ = new QPushButton(QStringLiteral("关 闭"), this);
    closeButton_->setObjectName(QStringLiteral("按钮1"));
    closeButton_->setAutoDefault(false);
    closeButton_->setDefault(false);
    closeButton_->setGeometry(layout::Close);

    makeNote(this, outputFolder_);

    // Bound last, so building the tabs raises nothing.
    connect(tabs_, &PageTabs::pageChanged, this, &MainWindow::resetPages);
    connect(closeButton_, &QPushButton::clicked, this, &MainWindow::closeMainWindow);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &MainWindow::closeMainWindow);
    // The pages in turn from the keyboard, as tabs go in other programs.
    const auto turnPages = [this](QKeySequence keys, int step) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, step] {
            if (batch_->running()) {
                return;  // a page switch empties the list the batch works on
            }
            QTabBar* bar = tabs_->tabBar();
            bar->setCurrentIndex((bar->currentIndex() + step + bar->count()) % bar->count());
        });
    };
    turnPages(QKeySequence(Qt::CTRL | Qt::Key_Tab), 1);
    turnPages(QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1);
    turnPages(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1);
    turnPages(QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1);
}

BookPage& MainWindow::page(Page page) const {
    return *pages_[static_cast<std::size_t>(page)];
}

const StatusPanel& MainWindow::statusPanel(Page page) const {
    return this->page(page).panel();
}

Page MainWindow::shownPage() const {
    return static_cast<Page>(tabs_->currentIndex());
}

void MainWindow::showState(Page page, PageState state) {
    this->page(page).showState(state);
}

void MainWindow::showMessage(const QString& text, const QString& title) {
    dialogs_.showMessage(text, title);
}

void MainWindow::resetPages() {
    workList_->clearItems();
    for (BookPage* page : pages_) {
        page->reset();
    }
}

void MainWindow::closeMainWindow() {
    close();
}

bool MainWindow::batchRunning() const {
    return batch_->running();
}

// While a batch runs no page is switched to and the list stays as the
// batch found it.
void MainWindow::showBusy(bool running) {
    tabs_->tabBar()->setEnabled(!running);
    workList_->setEnabled(!running);
    if (!running && closeWhenDone_) {
        close();  // the user chose to stop and close: nothing more to say
    }
}

MainWindow::~MainWindow() {
    endWalk();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Closed while dropped folders are searched: the search is given up
    // and nothing is imported.
    endWalk();
    if (!batch_->running()) {
        QWidget::closeEvent(event);
        return;
    }
    event->ignore();
    if (closeWhenDone_) {
        return;  // already asked; the window closes once the batch has ended
    }
    if (!dialogs_.confirm(QStringLiteral("还有书正在处理。要停止并关闭吗？\n"
                                         "已处理的书保持处理后的样子，其余的书不会改动。"),
                          QStringLiteral("正在处理"))) {
        return;
    }
    if (!batch_->running()) {
        event->accept();  // the batch ended while the question was open
        return;
    }
    closeWhenDone_ = true;
    page(shownPage()).stopBatch();
}

void MainWindow::importDropped(const QList<QUrl>& urls) {
    if (walk_ != nullptr) {
        return;  // the list takes no drop while it waits for one
    }
    // A folder may hold thousands of books, or be a whole disk: the window
    // keeps painting and can be closed while it is searched, and takes no
    // other work until the books are in.
    auto found = std::make_shared<DroppedFiles>();
    stopWalk_ = std::make_shared<std::atomic<bool>>(false);
    walk_ = QThread::create([urls, found, stop = stopWalk_] { *found = sortDropped(urls, *stop); });
    tabs_->setEnabled(false);
    workList_->setEnabled(false);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    connect(walk_, &QThread::finished, this, [this, found, walk = walk_] {
        if (walk != walk_) {
            return;  // given up by a close after it ended, before this came
        }
        endWalk();
        takeDropped(*found);
    });
    walk_->start();
}

void MainWindow::endWalk() {
    if (walk_ == nullptr) {
        return;
    }
    disconnect(walk_, nullptr, this, nullptr);
    stopWalk_->store(true);
    walk_->wait();
    delete walk_;
    walk_ = nullptr;
    QApplication::restoreOverrideCursor();
    tabs_->setEnabled(true);
    workList_->setEnabled(true);
}

void MainWindow::takeDropped(const DroppedFiles& dropped) {
    QStringList notes;
    if (dropped.ignored > 0) {
        notes << QStringLiteral("%1 个不是txt文档的文件或文件夹未导入").arg(dropped.ignored);
    }
    if (!dropped.books.isEmpty()) {
        page(shownPage()).takeBooks(dropped.books, notes);
    }
    showNotes(dialogs_, notes);
}

void MainWindow::importGiven(const QStringList& paths, const QString& startedIn) {
    const QDir from(startedIn);
    QList<QUrl> urls;
    for (const QString& path : paths) {
        urls << QUrl::fromLocalFile(QFileInfo(from, path).absoluteFilePath());
    }
    if (!urls.isEmpty()) {
        importDropped(urls);
    }
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    fitOuterSizeAndCentre();
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    adoptLateFrame();
}

void MainWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) {
        adoptLateFrame();
    }
}

// Some window managers frame the window only after it is shown; until the
// frame is known, the outer size and the centring are taken again.
void MainWindow::adoptLateFrame() {
    if (windowHandle() == nullptr || !fittedFrame_.isNull()) {
        return;
    }
    if (windowHandle()->frameMargins() != fittedFrame_) {
        fitOuterSizeAndCentre();
    }
}

void MainWindow::fitOuterSizeAndCentre() {
    const QMargins frame = windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
    fittedFrame_ = frame;
    const QSize client =
        QSize(OuterWidth - frame.left() - frame.right(), OuterHeight - frame.top() - frame.bottom())
            .expandedTo(SmallestClientSize);
    setFixedSize(client);

    const QScreen* shownOn = screen();
    if (shownOn == nullptr) {
        return;
    }
    const QSize outer = client.grownBy(frame);
    const QRect available = shownOn->availableGeometry();
    move(available.center() - QPoint(outer.width() / 2, outer.height() / 2));
}

}  // namespace juanzhi::ui
