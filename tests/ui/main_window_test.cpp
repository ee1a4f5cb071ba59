// The main window driven as a user drives it: real clicks on the real
// controls, found by their form names; the dialogs answer from a script.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTextBlock>

#include <memory>

#include "platform/path.h"
#include "support/gbk.h"
#include "support/temp_folder.h"
#include "ui/fake_dialogs.h"
#include "ui/look.h"
#include "ui/main_window.h"
#include "ui/page_button.h"
#include "ui/page_tabs.h"
#include "ui/screen_text.h"
#include "ui/start_up.h"
#include "ui/transparent_label.h"
#include "ui/window_description.h"
#include "ui/window_driver.h"
#include "ui/work_list.h"

using juanzhi::test::FakeDialogs;
using juanzhi::test::gbkBytes;
using juanzhi::ui::fromColorRef;
using juanzhi::ui::MainWindow;
using juanzhi::ui::PageButton;
using juanzhi::ui::PageTabs;
using juanzhi::ui::TransparentLabel;
using juanzhi::ui::WorkList;

namespace {

// The two state colours, built through fromColorRef: Violet is what state and count labels show at
// the start and after a cancelled import, and Red is what a state label shows once set to Done.
const QColor Violet = fromColorRef(0xE03058);
const QColor Red = fromColorRef(0x0000FF);

// One list row as three texts: the number column, the shortened path shown and the full path. The
// defaulted == lets QCOMPARE compare whole lists of rows.
struct Row {
    QString number;
    QString shownPath;
    QString fullPath;
    bool operator==(const Row&) const = default;
};

// QTest finds this overload when a QCOMPARE of Rows fails, so the message shows all three texts.
char* toString(const Row& row) {
    return QTest::toString(
        QStringLiteral("(%1, %2, %3)").arg(row.number, row.shownPath, row.fullPath));
}

// A row as the list shows it: the path in the system's own form, and a
// long one shortened for show.
Row row(const QString& number, const QString& path) {
    // typedText is dereferenced, so the path must be one the code page can hold. The full path is
    // kept with native separators, and the shown column is that path compacted to
    // WorkList::ShownPathCapacity and read back with shownText.
    const QString native = QDir::toNativeSeparators(path);
    return {number,
            juanzhi::ui::shownText(
                juanzhi::compactPath(*juanzhi::ui::typedText(native), WorkList::ShownPathCapacity)),
            native};
}

// Reads columns 0, 1 and 2 of each item through itemText and turns them back to QString with
// shownText, so the result can be compared with rows built by row().
QList<Row> rowsOf(const MainWindow& window) {
    const WorkList& list = window.workList();
    QList<Row> all;
    for (int index = 0; index < list.itemCount(); ++index) {
        all.append({juanzhi::ui::shownText(list.itemText(index, 0)),
                    juanzhi::ui::shownText(list.itemText(index, 1)),
                    juanzhi::ui::shownText(list.itemText(index, 2))});
    }
    return all;
}

// What a page's status panel shows: state, its colour and the count.
QStringList panelOf(const MainWindow& window, juanzhi::ui::Page page) {
    // A panel without a count label gives an empty third entry.
    const auto& panel = window.statusPanel(page);
    return {panel.stateLabel->text(), panel.stateLabel->textColour().name(),
            panel.countLabel != nullptr ? panel.countLabel->text() : QString()};
}

// The same click as the member clickTab, but on any window, such as the second one built in the
// drop test. It clicks the centre of the tab's rectangle on the tab bar.
void clickTabOf(const MainWindow& window, int index) {
    QTabBar* bar = juanzhi::test::findControl<PageTabs>(window, "高级选择夹1")->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

// Dark pixels of a text drawn black on white: how much ink a font lays down.
int inkOf(const QFont& font, const QString& text) {
    // Draws the text centred on a 200 by 40 white picture and counts the pixels whose gray is
    // below 128. Heavier strokes give a higher count, which is what the bold check compares.
    QImage picture(200, 40, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(picture.rect(), Qt::AlignCenter, text);
    painter.end();
    int ink = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            ink += qGray(picture.pixel(x, y)) < 128 ? 1 : 0;
        }
    }
    return ink;
}

// Where a control draws, in its holder's coordinates: a label without
// background only where the strokes of its text are (a line centred in
// it), any other control all over.
QRect inkOf(const QWidget* control) {
    // A label that fills its background paints its whole rectangle, so it is treated like any
    // other control.
    const auto* label = qobject_cast<const QLabel*>(control);
    if (label == nullptr || label->autoFillBackground()) {
        return control->geometry();
    }
    const QFontMetrics metrics = label->fontMetrics();
    const QRect area = label->contentsRect();
    // Puts a line of the font's height in the vertical middle of the contents: with top 0, a
    // contents height of 32, a font 16 high and an ascent of 14, the baseline is 0 + 8 + 14 = 22.
    const int baseline = area.top() + (area.height() - metrics.height()) / 2 + metrics.ascent();
    // tightBoundingRect is relative to a baseline at y 0, so shifting it to the baseline and the
    // contents' left edge gives the strokes inside the label.
    QRect strokes = metrics.tightBoundingRect(label->text()).translated(area.left(), baseline);
    // Centred text is moved so its strokes sit in the middle of the contents width.
    if (label->alignment() & Qt::AlignHCenter) {
        strokes.moveLeft(area.left() + (area.width() - strokes.width()) / 2);
    }
    // Moved by the control's position into the holder's coordinates, where the overlap test
    // compares controls.
    return strokes.translated(control->pos());
}

// QString::fromStdString reads the path's bytes as UTF-8.
QString qtPath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// The message a drop gets when two of its items are not books; several drop tests expect exactly
// this text.
const QString IgnoredTwo = QStringLiteral("2 个不是txt文档的文件或文件夹未导入");

}  // namespace

// Each test gets a fresh window. init builds it over a freshly reset FakeDialogs and waits until
// it is exposed, and cleanup destroys it, so no rows, states or scripted answers pass from one
// test to the next.
class MainWindowTest : public QObject {
    Q_OBJECT

  private:
    // Declared before window_, so with members destroyed in reverse order the window built over it
    // goes first.
    FakeDialogs dialogs_;
    std::unique_ptr<MainWindow> window_;

    template <typename Control>
    Control* find(const char* name) const {
        return juanzhi::test::findControl<Control>(*window_, name);
    }
    TransparentLabel* label(const char* name) const { return find<TransparentLabel>(name); }
    void click(const char* buttonName) const { juanzhi::test::clickButton(*window_, buttonName); }
    void clickTab(int index) const {
        QTabBar* bar = find<PageTabs>("高级选择夹1")->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }
    QList<Row> rows() const { return rowsOf(*window_); }
    bool drop(const QStringList& paths) const {
        return juanzhi::test::dropFiles(window_->workList().viewport(), paths);
    }
    // The answer is queued before the click because chooseFiles takes answers from the front of
    // the queue. The merge page must be shown, since 超级按钮4 is not visible on the first page.
    void importOnMergePage(const QStringList& files) {
        dialogs_.filesAnswers.push_back(files);
        click("超级按钮4");
    }

  private slots:
    // Qt's texts and the fonts as the program sets them up.
    void initTestCase() { juanzhi::ui::setUpApplication(); }

    void init() {
        // Reset before the new window is built; the previous window was already destroyed in
        // cleanup.
        dialogs_ = FakeDialogs();
        window_ = std::make_unique<MainWindow>(dialogs_);
        window_->show();
        // Waiting until the window is exposed makes geometry, painting and focus real before a
        // test looks at them.
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    void cleanup() { window_.reset(); }

    // Five state labels and four count labels are checked: the split page's panel has a state
    // label and no count.
    void startsOnTheRenamePageWithEverythingEmpty() {
        QCOMPARE(window_->windowTitle(), QStringLiteral("卷帙坊-测试版"));
        QCOMPARE(find<PageTabs>("高级选择夹1")->currentIndex(), 0);
        QVERIFY(find<QPushButton>("超级按钮1")->isVisible());
        QVERIFY(!find<QPushButton>("超级按钮4")->isVisible());
        QVERIFY(!find<QPushButton>("超级按钮13")->isVisible());
        for (const char* state :
             {"透明标签1", "透明标签5", "透明标签9", "透明标签14", "透明标签19"}) {
            QCOMPARE(label(state)->text(), QStringLiteral("未导入"));
            QCOMPARE(label(state)->textColour(), Violet);
            QVERIFY(label(state)->font().bold());
            QCOMPARE(label(state)->font().pixelSize(), 16);
        }
        for (const char* count : {"透明标签3", "透明标签7", "透明标签11", "透明标签16"}) {
            QCOMPARE(label(count)->text(), QStringLiteral("0"));
            QCOMPARE(label(count)->textColour(), Violet);
        }
        QCOMPARE(window_->workList().itemCount(), 0);
        QVERIFY(find<QRadioButton>("单选框1")->isChecked());
        QVERIFY(!find<QRadioButton>("单选框2")->isChecked());
        QVERIFY(!find<QCheckBox>("选择框1")->isChecked());
        QVERIFY(find<QCheckBox>("选择框2")->isChecked());
        for (const char* box : {"编辑框1", "编辑框5"}) {
            QVERIFY(find<QLineEdit>(box)->text().isEmpty());
        }
        for (const char* box : {"编辑框2", "编辑框3", "编辑框4"}) {
            QVERIFY(find<QPlainTextEdit>(box)->toPlainText().isEmpty());
        }
        // "宋体", or the Song face installed in its place.
        const QString stateFace = QFontInfo(label("透明标签1")->font()).family();
        // QFontInfo gives the face actually used, not the one asked for, so a substituted Song
        // face is accepted by name.
        QVERIFY2(QStringList({"宋体", "SimSun", "Noto Serif CJK SC"}).contains(stateFace),
                 qPrintable(stateFace));
        const TransparentLabel* note = label("透明标签20");
        QCOMPARE(note->textColour(), fromColorRef(0xFF00FF));
        QCOMPARE(note->font().pixelSize(), 12);
        QVERIFY(note->font().bold());
        QCOMPARE(find<PageButton>("超级按钮2")->faceColour(), fromColorRef(0xC8D0D4));

        // Tab visits the controls that take input, never labels, frames or the tabs.
        for (const char* passive : {"透明标签1", "透明标签20", "分组框1", "高级选择夹1"}) {
            // NoFocus keeps these widgets out of the Tab order.
            QCOMPARE(find<QWidget>(passive)->focusPolicy(), Qt::NoFocus);
        }
        // The tab bar is a widget of its own inside the tab control, so its focus policy is
        // checked separately.
        QCOMPARE(find<PageTabs>("高级选择夹1")->tabBar()->focusPolicy(), Qt::NoFocus);
        for (const char* active :
             {"超级按钮1", "按钮1", "编辑框1", "编辑框3", "单选框1", "选择框1", "超级列表框1"}) {
            // Only the Tab bit is tested, so a control may also take focus in other ways.
            QVERIFY2(find<QWidget>(active)->focusPolicy() & Qt::TabFocus, active);
        }
        // Every page button says what it does when the pointer rests on it.
        for (const PageButton* button : window_->findChildren<PageButton*>()) {
            // A button without a tool tip fails with its own object name.
            QVERIFY2(!button->toolTip().isEmpty(), qPrintable(button->objectName()));
        }
    }

    // Every control of the listed kinds (buttons, labels, one- and several-line edits, group
    // boxes, tab bars, headers and the work list) must resolve to the face of songFont(12, false),
    // at 12 px or, for the state and count labels, 16.
    void everyControlSpeaksInOneSongFaceWithRealBold() {
        const QString face = QFontInfo(juanzhi::ui::songFont(12, false)).family();
        QVERIFY2(QStringList({"宋体", "SimSun", "Noto Serif CJK SC"}).contains(face),
                 qPrintable(face));
        int controls = 0;
        for (const QWidget* control : window_->findChildren<QWidget*>()) {
            // Widgets of any other kind are skipped.
            if (!qobject_cast<const QAbstractButton*>(control) &&
                !qobject_cast<const QLabel*>(control) && !qobject_cast<const QLineEdit*>(control) &&
                !qobject_cast<const QPlainTextEdit*>(control) &&
                !qobject_cast<const QGroupBox*>(control) &&
                !qobject_cast<const QTabBar*>(control) &&
                !qobject_cast<const QHeaderView*>(control) && control != &window_->workList()) {
                continue;
            }
            ++controls;
            QVERIFY2(QFontInfo(control->font()).family() == face,
                     qPrintable(control->objectName() + QStringLiteral(": ") +
                                QFontInfo(control->font()).family()));
            if (control->font().pixelSize() != 16) {  // the state and count labels
                QCOMPARE(control->font().pixelSize(), 12);
            }
        }
        // At least 50 controls must be checked, so the loop cannot pass by matching almost
        // nothing.
        QVERIFY2(controls >= 50, qPrintable(QString::number(controls)));

        // The bold labels lay down clearly more ink than the same text in
        // the regular weight: a face without bold would draw them plain.
        for (const char* bold : {"透明标签1", "透明标签3", "透明标签20"}) {
            // The same font with bold turned off. The bold label must lay down more than five
            // fourths of that ink: 1000 dark pixels in regular need over 1250 in bold.
            QFont regular = label(bold)->font();
            regular.setBold(false);
            const QString text = QStringLiteral("未导入数量");
            QVERIFY2(inkOf(label(bold)->font(), text) > inkOf(regular, text) * 5 / 4, bold);
        }
    }

    void pageButtonLightensUnderThePointer() {
        auto* button = find<PageButton>("超级按钮2");
        // Samples the face at 6,4 inside the button; grab() renders the button afresh each time.
        auto faceAtEdge = [button] { return button->grab().toImage().pixelColor(6, 4); };
        QCOMPARE(faceAtEdge(), fromColorRef(0xC8D0D4));
        // The pointer enters and leaves, as the window system reports it.
        const QPointF centre = button->rect().center();
        // The enter event carries the centre as both local and window position and its screen
        // point from mapToGlobal, and it is sent straight to the button.
        QEnterEvent enter(centre, centre, button->mapToGlobal(centre));
        QApplication::sendEvent(button, &enter);
        QCOMPARE(faceAtEdge(), fromColorRef(0xE8F0F4));
        // A plain Leave event is enough to bring back the normal face.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(button, &leave);
        QCOMPARE(faceAtEdge(), fromColorRef(0xC8D0D4));
    }

    // Equal minimum and maximum sizes fix the size, and the outer frame, title bar included, must
    // be exactly OuterWidth by OuterHeight.
    void windowIsFixedCentredAndCannotBeMaximised() {
        QCOMPARE(window_->minimumSize(), window_->maximumSize());
        const QSize outer = window_->frameGeometry().size();
        QCOMPARE(outer, QSize(MainWindow::OuterWidth, MainWindow::OuterHeight));
        const Qt::WindowFlags flags = window_->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!window_->windowIcon().isNull());
        const QPoint screenCentre = window_->screen()->availableGeometry().center();
        // The frame's centre must lie within 2 pixels, in Manhattan distance, of the available
        // screen area's centre.
        QVERIFY((window_->frameGeometry().center() - screenCentre).manhattanLength() <= 2);
    }

    // What a check of the shipped program reads of it from outside.
    void theWindowDescribesWhatAUserSees() {
        // Each line is one fact, a key and a value joined by a full-width colon. The test looks
        // for whole lines, so extra lines do not fail it.
        const QStringList lines = juanzhi::ui::describeWindow(*window_).split(QLatin1Char('\n'));
        QVERIFY2(lines.contains(QStringLiteral("标题：卷帙坊-测试版")),
                 qPrintable(lines.join('|')));
        QVERIFY(lines.contains(QStringLiteral("外框：%1x%2")
                                   .arg(MainWindow::OuterWidth)
                                   .arg(MainWindow::OuterHeight)));
        QVERIFY(lines.contains(QStringLiteral("固定大小：是")));
        QVERIFY(
            lines.contains(QStringLiteral("页面：批量改名|合并文档|分割文档|文本替换|插入文本")));
        // The platform line names the Qt platform plugin in use.
        QVERIFY(lines.contains(QStringLiteral("平台：") + QGuiApplication::platformName()));
        QVERIFY(lines.contains(
            QStringLiteral("提示：注意：合并文档以及分割文档的保存目录为软件所在目录")));
    }

    // Whatever the coordinates: every control lies wholly inside what holds
    // it (the window, a page, a group box), and no two controls that share
    // a holder cover one another.
    void noControlLeavesItsHolderOrCoversAnother() {
        // The window, each page's widget and every group box on a page are checked as holders.
        QList<QWidget*> holders{window_.get()};
        for (int page = 0; page < juanzhi::ui::PageCount; ++page) {
            QWidget* shown = window_->page(static_cast<juanzhi::ui::Page>(page)).widget();
            holders << shown;
            for (QGroupBox* box : shown->findChildren<QGroupBox*>()) {
                holders << box;
            }
        }
        for (QWidget* holder : holders) {
            QList<QWidget*> controls;
            // Only direct children, so each control is judged against the holder that places it.
            for (QWidget* control : holder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                // The pages fill their tab control; the window's menus and
                // dialogs are no part of the layout.
                if (!control->isWindow() && !control->objectName().isEmpty()) {
                    controls << control;
                }
            }
            // A holder with no named children fails, since that would leave nothing to check.
            QVERIFY2(!controls.isEmpty(), qPrintable(holder->objectName()));
            for (QWidget* control : controls) {
                // Geometry is in the holder's coordinates, so contains() checks that the control
                // lies wholly inside it.
                QVERIFY2(holder->rect().contains(control->geometry()),
                         qPrintable(control->objectName()));
                for (QWidget* other : controls) {
                    // Compared by ink, so a transparent label's box may reach into a neighbour's
                    // as long as the strokes do not meet. Every pair is checked in both orders.
                    QVERIFY2(control == other || !inkOf(control).intersects(inkOf(other)),
                             qPrintable(control->objectName() + " / " + other->objectName()));
                }
            }
        }
    }

    // Each row gives a control's name, the control its place is measured from, its rectangle
    // there, and the caption it shows, or empty for a control without one.
    void controlsStandWhereTheLayoutPutsThem_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("relativeTo");  // empty: the window's client area
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("caption");
        const QString tabs = QStringLiteral("高级选择夹1");
        auto add = [](const char* name, const QString& relativeTo, QRect place,
                      const char* caption) {
            QTest::newRow(name) << QString::fromUtf8(name) << relativeTo << place
                                << QString::fromUtf8(caption);
        };
        // Controls of the window itself, measured from its client area.
        add("高级选择夹1", {}, {9, 9, 160, 327}, "");
        add("超级列表框1", {}, {177, 8, 384, 355}, "");
        add("按钮1", {}, {48, 344, 104, 32}, "关 闭");
        add("透明标签20", {}, {189, 366, 328, 16},
            "注意：合并文档以及分割文档的保存目录为软件所在目录");
        // Page controls are measured from the tab control. Buttons on different pages share
        // places, such as 超级按钮1 and 超级按钮4 at 47,23, and each is measured whether its page is shown
        // or not.
        add("超级按钮1", tabs, {47, 23, 80, 24}, "导 入");
        add("超级按钮2", tabs, {47, 63, 80, 24}, "开 始");
        add("超级按钮3", tabs, {47, 103, 80, 24}, "重 置");
        // The status group boxes of the pages all stand at 32,238, 120 by 80, and their labels are
        // measured from the box.
        add("分组框1", tabs, {32, 238, 120, 80}, "状态");
        add("透明标签1", "分组框1", {16, 16, 88, 32}, "未导入");
        add("透明标签2", "分组框1", {24, 50, 32, 24}, "数量：");
        add("透明标签3", "分组框1", {64, 50, 32, 24}, "0");
        add("超级按钮4", tabs, {47, 23, 80, 24}, "导 入");
        add("超级按钮5", tabs, {47, 63, 80, 24}, "上 移");
        add("超级按钮6", tabs, {47, 103, 80, 24}, "下 移");
        add("透明标签4", tabs, {39, 143, 96, 24}, "合并后的文件名：");
        add("编辑框1", tabs, {47, 170, 88, 24}, "");
        add("超级按钮7", tabs, {47, 207, 80, 24}, "合 并");
        add("分组框2", tabs, {32, 238, 120, 80}, "状态");
        add("透明标签5", "分组框2", {16, 16, 88, 32}, "未导入");
        add("透明标签6", "分组框2", {24, 50, 32, 24}, "数量：");
        add("透明标签7", "分组框2", {64, 50, 32, 24}, "0");
        add("超级按钮12", tabs, {47, 23, 80, 24}, "导 入");
        add("透明标签18", tabs, {55, 55, 80, 24}, "文件名：");
        add("编辑框5", tabs, {47, 79, 88, 24}, "");
        add("分组框7", tabs, {32, 111, 120, 80}, "序号");
        add("单选框1", "分组框7", {20, 18, 80, 24}, "数字后缀");
        add("单选框2", "分组框7", {20, 43, 80, 24}, "数字前缀");
        add("超级按钮13", tabs, {47, 204, 80, 24}, "分 割");
        add("分组框6", tabs, {32, 238, 120, 80}, "状态");
        add("透明标签19", "分组框6", {16, 16, 88, 32}, "未导入");
        add("超级按钮10", tabs, {47, 19, 80, 24}, "导 入");
        add("透明标签12", tabs, {32, 47, 80, 24}, "被替换文本：");
        add("编辑框3", tabs, {32, 70, 120, 36}, "");
        add("透明标签13", tabs, {32, 112, 80, 24}, "替换为：");
        add("编辑框4", tabs, {32, 134, 120, 36}, "");
        add("超级按钮11", tabs, {47, 188, 80, 24}, "替 换");
        add("分组框5", tabs, {32, 238, 120, 80}, "状态");
        add("透明标签14", "分组框5", {16, 16, 88, 32}, "未导入");
        // The replace page's counter is three labels, 已处理：, the number and 个文件, each placed on its
        // own.
        add("透明标签15", "分组框5", {4, 49, 46, 24}, "已处理：");
        add("透明标签16", "分组框5", {51, 49, 24, 24}, "0");
        add("透明标签17", "分组框5", {79, 49, 38, 24}, "个文件");
        add("超级按钮8", tabs, {47, 19, 80, 24}, "导 入");
        add("分组框3", tabs, {32, 50, 120, 77}, "插入位置");
        add("选择框1", "分组框3", {24, 23, 72, 16}, "第二行");
        add("选择框2", "分组框3", {24, 49, 72, 16}, "文件末尾");
        add("透明标签8", tabs, {39, 127, 80, 24}, "欲插入内容：");
        add("编辑框2", tabs, {32, 147, 120, 50}, "");
        add("超级按钮9", tabs, {47, 205, 80, 24}, "插 入");
        add("分组框4", tabs, {32, 238, 120, 80}, "状态");
        add("透明标签9", "分组框4", {16, 16, 88, 32}, "未导入");
        add("透明标签10", "分组框4", {24, 50, 32, 24}, "数量：");
        add("透明标签11", "分组框4", {64, 50, 32, 24}, "0");
    }
    void controlsStandWhereTheLayoutPutsThem() {
        QFETCH(QString, name);
        QFETCH(QString, relativeTo);
        QFETCH(QRect, place);
        QFETCH(QString, caption);
        QWidget* control = window_->findChild<QWidget*>(name);
        QVERIFY(control != nullptr);
        QWidget* origin =
            relativeTo.isEmpty() ? window_.get() : window_->findChild<QWidget*>(relativeTo);
        QVERIFY(origin != nullptr);
        // mapTo gives the top left corner in the origin's coordinates even for a control nested in
        // a group box inside a page; the size comes from the control itself.
        QCOMPARE(QRect(control->mapTo(origin, QPoint(0, 0)), control->size()), place);

        // Buttons and labels give their text and group boxes their title. Edit boxes give nothing,
        // which matches their empty captions.
        QString shown;
        if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            shown = button->text();
        } else if (auto* text = qobject_cast<QLabel*>(control)) {
            shown = text->text();
        } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
            shown = group->title();
        }
        QCOMPARE(shown, caption);
    }

    // The tab captions are in page order. The tips are rich text: the replace page's hint must
    // hold the red span and no <c= markup.
    void eachTabShowsItsHintInRed() {
        const QTabBar* bar = find<PageTabs>("高级选择夹1")->tabBar();
        QCOMPARE(bar->count(), 5);
        const QStringList captions{"批量改名", "合并文档", "分割文档", "文本替换", "插入文本"};
        for (int index = 0; index < 5; ++index) {
            QCOMPARE(bar->tabText(index), captions[index]);
        }
        const QString hint = bar->tabToolTip(3);
        QVERIFY2(hint.contains(QStringLiteral("<span style=\"color:red\">注意：可批量操作</span>")),
                 qPrintable(hint));
        QVERIFY(!hint.contains(QStringLiteral("<c=")));
        QVERIFY(bar->tabToolTip(0).contains(QStringLiteral("从txt文档第一行提取文章名")));
    }

    // Pages turn from the keyboard, and Enter presses a page button that
    // has the focus, as Space does.
    // Tab goes through the shown page's controls, then the list, then the
    // close button.
    void tabReachesThePageThenTheListThenClose() {
        // Follows nextInFocusChain from the first rename button until the chain comes back round,
        // collecting each widget once.
        QList<QWidget*> chain;
        for (QWidget* next = find<QWidget>("超级按钮1"); !chain.contains(next);
             next = next->nextInFocusChain()) {
            chain << next;
        }
        const auto at = [&chain](QWidget* widget) { return chain.indexOf(widget); };
        // Only order is checked. Buttons on pages not shown, such as 超级按钮9, are in the chain too
        // and come before the list.
        QVERIFY(at(find<QWidget>("超级按钮2")) < at(&window_->workList()));
        QVERIFY(at(find<QWidget>("超级按钮9")) < at(&window_->workList()));
        QVERIFY(at(&window_->workList()) < at(find<QWidget>("按钮1")));
    }

    void theKeyboardTurnsPagesAndPressesButtons() {
        QTabBar* bar = find<PageTabs>("高级选择夹1")->tabBar();
        // Ctrl+Tab and Ctrl+PageDown go to the next page and Ctrl+PageUp to the one before. Three
        // PageUps from page 2 go 1, 0 and then wrap round to 4.
        QTest::keyClick(window_.get(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(bar->currentIndex(), 1);
        QTest::keyClick(window_.get(), Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(bar->currentIndex(), 2);
        QTest::keyClick(window_.get(), Qt::Key_PageUp, Qt::ControlModifier);
        QTest::keyClick(window_.get(), Qt::Key_PageUp, Qt::ControlModifier);
        QTest::keyClick(window_.get(), Qt::Key_PageUp, Qt::ControlModifier);
        QCOMPARE(bar->currentIndex(), 4);

        clickTab(1);
        auto* importButton = find<QPushButton>("超级按钮4");
        // With the focus on the merge page's import button, Return presses it, the queued answer
        // is taken, and one row appears. QTRY_COMPARE retries until it does.
        importButton->setFocus();
        dialogs_.filesAnswers.push_back({"/books/A.txt"});
        QTest::keyClick(importButton, Qt::Key_Return);
        QTRY_COMPARE(rows().size(), 1);
    }

    // An encoding named for a book moves with it when the list is reordered.
    void aNamedEncodingMovesWithItsBook() {
        clickTab(1);
        importOnMergePage({"/books/A.txt", "/books/B.txt"});
        auto& list = const_cast<juanzhi::ui::WorkList&>(window_->workList());
        // Only row 0 (A) gets an encoding. After 下移, A is on row 1 and must carry Big5 there,
        // while row 0 now has none.
        list.setItemEncoding(0, juanzhi::Encoding{juanzhi::Charset::Big5, false});
        list.selectIndex(0);
        click("超级按钮6");  // 下 移
        QCOMPARE(rows()[1].fullPath, QDir::toNativeSeparators(QStringLiteral("/books/A.txt")));
        QVERIFY(!list.itemEncoding(0));
        QCOMPARE(list.itemEncoding(1)->charset, juanzhi::Charset::Big5);
    }

    // Delete takes the selected row off the list, and the count follows.
    void deleteTakesTheSelectedRowOff() {
        clickTab(1);
        importOnMergePage({"/books/A.txt", "/books/B.txt", "/books/C.txt"});
        window_->workList().selectIndex(1);
        window_->activateWindow();
        const_cast<juanzhi::ui::WorkList&>(window_->workList()).setFocus();
        // The Delete key is sent only once QTRY_VERIFY sees the focus on the list.
        QTRY_VERIFY(window_->workList().hasFocus());
        QTest::keyClick(&const_cast<juanzhi::ui::WorkList&>(window_->workList()), Qt::Key_Delete);
        // The remaining rows keep their numbers 1 and 3, and the selection stays at index 1, which
        // is now C.
        QCOMPARE(rows(), (QList<Row>{row("1", "/books/A.txt"), row("3", "/books/C.txt")}));
        QCOMPARE(label("透明标签7")->text(), QStringLiteral("2"));
        QCOMPARE(window_->workList().selectedIndex(), 1);
    }

    // New rows go above the old ones and are numbered from 1 within their own import, so numbers
    // repeat: D 1, E 2, then A 1, B 2, C 3.
    void importIntoEmptyThenFilledListPutsNewRowsOnTop() {
        clickTab(1);
        importOnMergePage({"/books/A.txt", "/books/B.txt", "/books/C.txt"});
        QCOMPARE(rows(), (QList<Row>{row("1", "/books/A.txt"), row("2", "/books/B.txt"),
                                     row("3", "/books/C.txt")}));
        QCOMPARE(label("透明标签7")->text(), QStringLiteral("3"));
        QCOMPARE(label("透明标签5")->text(), QStringLiteral("成功导入"));

        importOnMergePage({"/books/D.txt", "/books/E.txt"});
        QCOMPARE(rows(), (QList<Row>{row("1", "/books/D.txt"), row("2", "/books/E.txt"),
                                     row("1", "/books/A.txt"), row("2", "/books/B.txt"),
                                     row("3", "/books/C.txt")}));
        QCOMPARE(label("透明标签7")->text(), QStringLiteral("5"));
        // After the second import the state label is back in Violet.
        QCOMPARE(label("透明标签5")->textColour(), Violet);

        const auto& question = dialogs_.filesQuestions.back();
        QCOMPARE(question.title, QStringLiteral("选择多个文件"));
        QCOMPARE(question.filter, QStringLiteral("文本文档|*.txt"));
        // The dialog asks for several .txt files and opens in the program's folder, given back as
        // text through shownText.
        QCOMPARE(question.folder, juanzhi::ui::shownText(juanzhi::programDirectory()));
    }

    // The shown column shortens a long path with ... and keeps the file name at its end, while the
    // full-path column keeps the whole path. The stored shown text is at most 51 bytes.
    void aLongPathIsShortenedForShowOnly() {
        const QString longPath =
            QStringLiteral("/home/reader/下载/小说/武侠/金庸全集/第一卷/射雕英雄传.txt");
        dialogs_.filesAnswers.push_back({longPath});
        click("超级按钮1");
        const Row imported = rows().value(0);
        QCOMPARE(imported.fullPath, QDir::toNativeSeparators(longPath));
        QVERIFY(imported.shownPath != imported.fullPath);
        QVERIFY(imported.shownPath.contains(QStringLiteral("...")));
        QVERIFY(imported.shownPath.endsWith(QStringLiteral("射雕英雄传.txt")));
        QVERIFY(window_->workList().itemText(0, 1).size() <= 51);
    }

    void everyChosenFileIsImportedHoweverLongTheSelection() {
        QStringList many;
        // Each path is well over 60 bytes in the code page. With k at 0 the path is 71 bytes, so a
        // thousand of them pass the threshold below easily.
        for (int k = 0; k < 1000; ++k) {
            many << QStringLiteral(
                        "/home/reader/books/a-rather-long-folder-name/第%1本书-一个很长的书名.txt")
                        .arg(k);
        }
        std::size_t selectionBytes = 0;
        for (const QString& path : many) {
            selectionBytes += juanzhi::ui::typedText(path)->size() + 1;
        }
        // This checks the premise that the selection is long: each path adds its code-page bytes
        // plus one, and the total must exceed 61440.
        QVERIFY(selectionBytes > 61440);
        dialogs_.filesAnswers.push_back(many);
        click("超级按钮1");
        QCOMPARE(window_->workList().itemCount(), 1000);
        QCOMPARE(label("透明标签3")->text(), QStringLiteral("1000"));
        // All thousand rows come from one import, so they are numbered 1 to 1000.
        QCOMPARE(rows().last().number, QStringLiteral("1000"));
        QCOMPARE(rows().last().fullPath, QDir::toNativeSeparators(many.last()));
    }

    void importShowsNotImportedAtOnceBeforeTheDialogOpens() {
        // The state is set to Done, shown in Red, first, so that a return to 未导入 in Violet can be
        // seen.
        window_->showState(juanzhi::ui::Page::RenamePage, juanzhi::ui::PageState::Done);
        QCOMPARE(label("透明标签1")->textColour(), Red);
        int paints = 0;
        QString seen;
        QColor seenColour;
        TransparentLabel* state = label("透明标签1");
        // Counts the paint events the label receives; returning false lets each event through.
        struct PaintCounter : QObject {
            int* count;
            explicit PaintCounter(int* c) : count(c) {}
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::Paint) {
                    ++*count;
                }
                return false;
            }
        } counter(&paints);
        state->installEventFilter(&counter);
        // whileOpen runs inside the dialog call, so seen records the label as it stood while the
        // dialog was open.
        dialogs_.whileOpen = [&] {
            seen = state->text();
            seenColour = state->textColour();
        };
        click("超级按钮1");  // cancelled
        QCOMPARE(seen, QStringLiteral("未导入"));
        QCOMPARE(seenColour, Violet);
        // A paint during the click shows that the label was redrawn and not left for later.
        QVERIFY2(paints > 0, "the state label was not painted while the handler ran");
        QCOMPARE(state->text(), QStringLiteral("未导入"));
    }

    // A cancelled import leaves the rows and the count alone but puts the state back to 未导入 in
    // Violet.
    void cancelledImportKeepsRowsAndCount() {
        dialogs_.filesAnswers.push_back({"/books/A.txt", "/books/B.txt"});
        click("超级按钮1");
        QCOMPARE(label("透明标签1")->text(), QStringLiteral("成功导入"));
        click("超级按钮1");  // no answer scripted: cancelled
        QCOMPARE(window_->workList().itemCount(), 2);
        QCOMPARE(label("透明标签3")->text(), QStringLiteral("2"));
        QCOMPARE(label("透明标签1")->text(), QStringLiteral("未导入"));
        QCOMPARE(label("透明标签1")->textColour(), Violet);
    }

    void replacePageImportResetsItsProcessedCounter() {
        clickTab(3);
        // showText writes a stale value straight into the counter, so the test can see an import
        // clear it.
        label("透明标签16")->showText(QStringLiteral("4"));  // left from an earlier replace
        click("超级按钮10");                                 // cancelled
        QCOMPARE(label("透明标签16")->text(), QStringLiteral("0"));

        // A real import clears the counter too.
        dialogs_.filesAnswers.push_back({"/books/A.txt", "/books/B.txt"});
        click("超级按钮10");
        QCOMPARE(window_->workList().itemCount(), 2);
        QCOMPARE(label("透明标签16")->text(), QStringLiteral("0"));
        QCOMPARE(label("透明标签14")->text(), QStringLiteral("成功导入"));
    }

    // The split page takes one book per import and puts each new row on top. The name box gets the
    // title from the book's first line, inside 《》 in one book and [] in the other, and it replaces
    // what was typed.
    void splitPageImportProposesTheBookTitle() {
        const juanzhi::test::TempFolder folder;
        const QString book = QString::fromStdString(
            folder.write("one.txt", gbkBytes("《书名》作者：某人\r\n第一章\r\n")).string());
        const QString other =
            QString::fromStdString(folder.write("two.txt", gbkBytes("[另一本]/某人\r\n")).string());
        clickTab(2);
        find<QLineEdit>("编辑框5")->setText(QStringLiteral("typed"));

        dialogs_.fileAnswers.push_back(book);
        click("超级按钮12");
        QCOMPARE(rows(), QList<Row>{row("1", book)});
        QCOMPARE(find<QLineEdit>("编辑框5")->text(), QStringLiteral("书名"));
        QCOMPARE(label("透明标签19")->text(), QStringLiteral("成功导入"));
        // one.txt is removed so that the third import of the same path cannot read it.
        QVERIFY(std::filesystem::remove(folder.file("one.txt")));

        dialogs_.fileAnswers.push_back(other);
        click("超级按钮12");
        // The second book sits above the first, and both are numbered 1.
        QCOMPARE(rows(), (QList<Row>{row("1", other), row("1", book)}));
        QCOMPARE(find<QLineEdit>("编辑框5")->text(), QStringLiteral("另一本"));

        // A book that cannot be read still gets its row; no title is read,
        // so its file name is proposed.
        dialogs_.fileAnswers.push_back(book);
        click("超级按钮12");
        QCOMPARE(window_->workList().itemCount(), 3);
        QCOMPARE(find<QLineEdit>("编辑框5")->text(), QStringLiteral("one"));

        click("超级按钮12");  // cancelled
        QCOMPARE(window_->workList().itemCount(), 3);
        // A cancel keeps the three rows but puts the state back to 未导入.
        QCOMPARE(label("透明标签19")->text(), QStringLiteral("未导入"));
    }

    // 上移 and 下移 swap the selected row's path with its neighbour's. The number column stays with
    // the position, and the selection follows the moved book.
    void moveUpAndDownExchangePathsAndKeepNumbers() {
        clickTab(1);
        importOnMergePage({"/books/A.txt", "/books/B.txt", "/books/C.txt"});
        const Row a = row("1", "/books/A.txt"), b = row("2", "/books/B.txt"),
                  c = row("3", "/books/C.txt");
        WorkList& list = window_->workList();

        // B is selected and moved up, so it takes number 1 at the top and A takes 2.
        list.selectIndex(1);
        click("超级按钮5");
        QCOMPARE(rows(),
                 (QList<Row>{{"1", b.shownPath, b.fullPath}, {"2", a.shownPath, a.fullPath}, c}));
        QCOMPARE(list.selectedIndex(), 0);

        click("超级按钮5");  // already at the top
        QCOMPARE(rows(),
                 (QList<Row>{{"1", b.shownPath, b.fullPath}, {"2", a.shownPath, a.fullPath}, c}));
        QCOMPARE(list.selectedIndex(), 0);

        click("超级按钮6");
        QCOMPARE(rows(), (QList<Row>{a, b, c}));
        QCOMPARE(list.selectedIndex(), 1);

        // From index 1, the first 下移 moves B to the bottom and the second leaves it there.
        click("超级按钮6");
        click("超级按钮6");  // already at the bottom
        QCOMPARE(rows(),
                 (QList<Row>{a, {"2", c.shownPath, c.fullPath}, {"3", b.shownPath, b.fullPath}}));
        QCOMPARE(list.selectedIndex(), 2);

        // With nothing selected (-1), both buttons leave rows and selection as they are.
        list.selectIndex(-1);
        click("超级按钮5");
        click("超级按钮6");
        QCOMPARE(rows(),
                 (QList<Row>{a, {"2", c.shownPath, c.fullPath}, {"3", b.shownPath, b.fullPath}}));
        QCOMPARE(list.selectedIndex(), -1);
    }

    // Switching to another page empties the list, resets every page's state and count and both
    // one-line name boxes, and keeps the several-line boxes and the radio and check choices.
    void pageSwitchResetsEveryPageButKeepsContentAndChoices() {
        find<QPlainTextEdit>("编辑框2")->setPlainText(QStringLiteral("插入的一行"));
        find<QPlainTextEdit>("编辑框3")->setPlainText(QStringLiteral("旧"));
        find<QPlainTextEdit>("编辑框4")->setPlainText(QStringLiteral("新"));
        find<QRadioButton>("单选框2")->setChecked(true);
        find<QCheckBox>("选择框1")->setChecked(true);
        find<QCheckBox>("选择框2")->setChecked(false);
        find<QLineEdit>("编辑框5")->setText(QStringLiteral("书名"));
        // The replace page's state and counter are moved away from their start values, so the
        // switch can be seen putting them back.
        window_->showState(juanzhi::ui::Page::ReplacePage, juanzhi::ui::PageState::Done);
        label("透明标签16")->showText(QStringLiteral("3"));

        clickTab(1);
        importOnMergePage({"/books/A.txt", "/books/B.txt", "/books/C.txt"});
        find<QLineEdit>("编辑框1")->setText(QStringLiteral("合集"));

        // Counts pageChanged signals, which shows that clicking the tab already shown is no
        // switch.
        QSignalSpy switches(find<PageTabs>("高级选择夹1"), &PageTabs::pageChanged);
        clickTab(1);  // the page already shown
        QCOMPARE(switches.count(), 0);
        QCOMPARE(window_->workList().itemCount(), 3);

        clickTab(2);
        QCOMPARE(switches.count(), 1);
        QVERIFY(find<QPushButton>("超级按钮13")->isVisible());
        QVERIFY(!find<QPushButton>("超级按钮4")->isVisible());
        QCOMPARE(window_->workList().itemCount(), 0);
        for (const char* state :
             {"透明标签1", "透明标签5", "透明标签9", "透明标签14", "透明标签19"}) {
            QCOMPARE(label(state)->text(), QStringLiteral("未导入"));
            QCOMPARE(label(state)->textColour(), Violet);
        }
        for (const char* count : {"透明标签3", "透明标签7", "透明标签11", "透明标签16"}) {
            QCOMPARE(label(count)->text(), QStringLiteral("0"));
        }
        QVERIFY(find<QLineEdit>("编辑框1")->text().isEmpty());
        QVERIFY(find<QLineEdit>("编辑框5")->text().isEmpty());
        QCOMPARE(find<QPlainTextEdit>("编辑框2")->toPlainText(), QStringLiteral("插入的一行"));
        QCOMPARE(find<QPlainTextEdit>("编辑框3")->toPlainText(), QStringLiteral("旧"));
        QCOMPARE(find<QPlainTextEdit>("编辑框4")->toPlainText(), QStringLiteral("新"));
        QVERIFY(find<QRadioButton>("单选框2")->isChecked());
        QVERIFY(!find<QRadioButton>("单选框1")->isChecked());
        QVERIFY(find<QCheckBox>("选择框1")->isChecked());
        QVERIFY(!find<QCheckBox>("选择框2")->isChecked());
    }

    // Reset is pressed twice: the second press on an empty list gives the same empty state.
    void resetButtonEmptiesOnlyTheRenamePage() {
        dialogs_.filesAnswers.push_back({"/books/A.txt", "/books/B.txt"});
        click("超级按钮1");
        // The insert page is set to Done, so its 完成 can show that the rename reset leaves other
        // pages alone.
        window_->showState(juanzhi::ui::Page::InsertPage, juanzhi::ui::PageState::Done);
        for (int press = 0; press < 2; ++press) {
            click("超级按钮3");
            QCOMPARE(window_->workList().itemCount(), 0);
            QCOMPARE(label("透明标签1")->text(), QStringLiteral("未导入"));
            QCOMPARE(label("透明标签3")->text(), QStringLiteral("0"));
        }
        QCOMPARE(label("透明标签9")->text(), QStringLiteral("完成"));
    }

    void severalLineBoxesScrollToWhatWasTyped_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("name");
        QTest::newRow("search box") << 3 << "编辑框3";
        QTest::newRow("replacement box") << 3 << "编辑框4";
        QTest::newRow("content box") << 4 << "编辑框2";
    }
    void severalLineBoxesScrollToWhatWasTyped() {
        QFETCH(int, page);
        QFETCH(QString, name);
        clickTab(page);
        auto* box = find<QPlainTextEdit>(name.toUtf8().constData());
        const QRect place = box->geometry();
        box->setFocus();
        // Return before each line but the first gives four lines: 甲, 乙, 丙, 丁.
        for (const QString line : {"甲", "乙", "丙", "丁"}) {
            if (line != QStringLiteral("甲")) {
                QTest::keyClick(box, Qt::Key_Return);
            }
            // Chinese is typed through the input method.
            QInputMethodEvent typed;
            typed.setCommitString(line);
            QApplication::sendEvent(box, &typed);
        }
        QCOMPARE(box->toPlainText(), QStringLiteral("甲\n乙\n丙\n丁"));
        // The box keeps its place as lines are added and shows a vertical scroll bar instead;
        // QTRY_VERIFY waits for the bar.
        QCOMPARE(box->geometry(), place);
        QTRY_VERIFY(box->verticalScrollBar()->isVisible());
        // The line typed last is in view ...
        QVERIFY(box->viewport()->rect().contains(box->cursorRect()));
        // ... and the first is a scroll away.
        box->verticalScrollBar()->setValue(box->verticalScrollBar()->minimum());
        // After scrolling to the top, the point 4,4 in the viewport lies on the first line.
        QCOMPARE(box->cursorForPosition(QPoint(4, 4)).block().text(), QStringLiteral("甲"));
    }

    // Return and Enter on the focused import button open no dialog. In the one-line name box
    // Return adds nothing, in the search box Return starts a new line, and the window stays open
    // throughout.
    void enterClicksNothingAndStartsLinesOnlyInSeveralLineBoxes() {
        auto* importButton = find<QPushButton>("超级按钮1");
        importButton->setFocus();
        QTest::keyClick(importButton, Qt::Key_Return);
        QTest::keyClick(importButton, Qt::Key_Enter);
        QVERIFY(dialogs_.filesQuestions.empty());

        clickTab(1);
        auto* nameBox = find<QLineEdit>("编辑框1");
        nameBox->setFocus();
        QTest::keyClicks(nameBox, QStringLiteral("ab"));
        QTest::keyClick(nameBox, Qt::Key_Return);
        QCOMPARE(nameBox->text(), QStringLiteral("ab"));

        clickTab(3);
        auto* searchBox = find<QPlainTextEdit>("编辑框3");
        searchBox->setFocus();
        QTest::keyClicks(searchBox, QStringLiteral("ab"));
        QTest::keyClick(searchBox, Qt::Key_Return);
        QTest::keyClicks(searchBox, QStringLiteral("c"));
        QCOMPARE(searchBox->toPlainText(), QStringLiteral("ab\nc"));
        QVERIFY(window_->isVisible());
    }

    // Escape closes the window even with the focus in a several-line box and a book on the list.
    void escapeClosesTheWindowFromAnEditBox() {
        clickTab(3);
        auto* searchBox = find<QPlainTextEdit>("编辑框3");
        searchBox->setFocus();
        dialogs_.filesAnswers.push_back({"/books/A.txt"});
        click("超级按钮10");
        searchBox->setFocus();
        QTest::keyClick(searchBox, Qt::Key_Escape);
        QVERIFY(!window_->isVisible());
    }

    // Each page as the user sees it. With JUANZHI_SCREENSHOTS set to a folder
    // the pictures are kept there, to be looked at.
    // Counts of big batches fit their narrow labels whole: changing any one
    // digit changes what the label shows, so none is cut off.
    void everyDigitOfALongCountShows_data() {
        // Two count labels of different widths, 32 and 24 px, on the rename and replace pages.
        QTest::addColumn<QString>("labelName");
        QTest::addColumn<int>("page");
        QTest::newRow("rename, 32 px") << QStringLiteral("透明标签3") << 0;
        QTest::newRow("replace, 24 px") << QStringLiteral("透明标签16") << 3;
    }
    void everyDigitOfALongCountShows() {
        QFETCH(QString, labelName);
        QFETCH(int, page);
        clickTab(page);
        auto* count = label(labelName.toUtf8().constData());
        const QRect place = count->geometry();
        // Shows a text in the label and grabs its picture, so two texts can be compared pixel by
        // pixel.
        const auto shown = [count](const QString& text) {
            count->showText(text);
            return count->grab().toImage();
        };
        const QString longest = QStringLiteral("999999");
        const QImage whole = shown(longest);
        // A digit as wide as 9, so that the text does not move as a whole.
        const QFontMetrics metrics = count->fontMetrics();
        QChar replacement;
        // Candidates are tried in order and the first whose advance equals 9's is taken; if none
        // does, the check below fails.
        for (const QChar candidate : QStringLiteral("06835")) {
            if (metrics.horizontalAdvance(candidate) ==
                metrics.horizontalAdvance(QLatin1Char('9'))) {
                replacement = candidate;
                break;
            }
        }
        QVERIFY(!replacement.isNull());
        // Each of the six places is changed in turn. If that digit were clipped away, the picture
        // would stay equal to the whole one.
        for (int digit = 0; digit < longest.size(); ++digit) {
            QString other = longest;
            other[digit] = replacement;
            QVERIFY2(shown(other) != whole, qPrintable(QStringLiteral("digit %1").arg(digit)));
        }
        // After the loop the label holds the last variant: five 9s with the replacement in the
        // last place.
        QCOMPARE(count->text(), longest.left(5) + replacement);  // the text itself is the count
        QCOMPARE(count->geometry(), place);
    }

    // Every state a page can be left in fits its label whole.
    void everyStateFitsItsLabel() {
        // Each state text is measured against the contents width, the room inside the label's
        // margins.
        for (const char* name :
             {"透明标签1", "透明标签5", "透明标签9", "透明标签14", "透明标签19"}) {
            auto* state = label(name);
            for (const QString& text :
                 {QStringLiteral("成功导入"), QStringLiteral("已停止"), QStringLiteral("有错误")}) {
                QVERIFY2(
                    state->fontMetrics().horizontalAdvance(text) <= state->contentsRect().width(),
                    qPrintable(QStringLiteral("%1: %2").arg(QString::fromUtf8(name), text)));
            }
        }
    }

    // The menu's and the task bar's small icons are not blurred: each pixel
    // is the tile's colour, white, or clear.
    void theSmallIconsAreDrawnOnWholePixels() {
        // At 16, 22 and 24 px the icon must come out at exactly that size. Each pixel must be
        // fully clear, the tile colour or white, and more than a quarter must be white: over 64
        // pixels at 16 px.
        for (const int size : {16, 22, 24}) {
            const QImage icon =
                window_->windowIcon().pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(icon.size(), QSize(size, size));
            int white = 0;
            for (int y = 0; y < size; ++y) {
                for (int x = 0; x < size; ++x) {
                    const QRgb pixel = icon.pixel(x, y);
                    const bool clear = qAlpha(pixel) == 0;
                    // The tile colour is compared with full alpha, so a half-covered edge pixel
                    // does not count as tile.
                    const bool tile = pixel == fromColorRef(0xE03058).rgba();
                    white += pixel == qRgb(255, 255, 255) ? 1 : 0;
                    QVERIFY2(clear || tile || pixel == qRgb(255, 255, 255),
                             qPrintable(QStringLiteral("%1 px at %2,%3").arg(size).arg(x).arg(y)));
                }
            }
            QVERIFY(white > size * size / 4);  // the book shows
        }
    }

    void everyPageRendersInTheThemedLook() {
        // Turned off again at the end, so later tests run in the plain look.
        juanzhi::ui::enableThemedLook(1);
        dialogs_.filesAnswers.push_back({"/home/reader/下载/小说/第一部.txt",
                                         "/home/reader/下载/小说/很长很长的文件夹名字/第二部.txt"});
        const QString folder = qEnvironmentVariable("JUANZHI_SCREENSHOTS");
        for (int page = 0; page < 5; ++page) {
            clickTab(page);
            if (page == 1) {
                // On the merge page the scripted pair is imported and row 1 selected, so that
                // page's picture shows rows and a selection.
                importOnMergePage(dialogs_.filesAnswers.front());
                window_->workList().selectIndex(1);
            }
            const QImage picture = window_->grab().toImage();
            QCOMPARE(picture.size(), window_->size());
            if (!folder.isEmpty()) {
                QVERIFY(picture.save(QStringLiteral("%1/page-%2.png").arg(folder).arg(page)));
            }
        }
        if (!folder.isEmpty()) {
            QVERIFY(window_->windowIcon().pixmap(64).save(folder + QStringLiteral("/icon.png")));
        }
        juanzhi::ui::enableThemedLook(0);
    }

    // A dark desktop theme gives some kinds of controls dark palettes of
    // their own; the window keeps one light look all the same.
    void aDarkDesktopThemeLeavesTheWindowLight() {
        // A dark palette set for each widget class by name, the way a desktop theme can. The
        // window's controls must still read as light, with a lightness above 160 out of 255.
        QPalette dark;
        for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button}) {
            dark.setColor(role, QColor(0x24, 0x24, 0x24));
        }
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            dark.setColor(role, Qt::white);
        }
        for (const char* kind :
             {"QHeaderView", "QPushButton", "QAbstractItemView", "QPlainTextEdit", "QLineEdit"}) {
            QApplication::setPalette(dark, kind);
        }
        juanzhi::ui::enableThemedLook(1);
        const auto isLight = [](const QWidget* widget, QPalette::ColorRole role) {
            return widget->palette().color(role).lightness() > 160;
        };
        QVERIFY(isLight(find<QPushButton>("按钮1"), QPalette::Button));
        QVERIFY(isLight(window_->workList().horizontalHeader(), QPalette::Button));
        QVERIFY(isLight(window_->workList().viewport(), QPalette::Base));
        QVERIFY(isLight(find<QPlainTextEdit>("编辑框3"), QPalette::Base));
        QVERIFY(isLight(find<QLineEdit>("编辑框1"), QPalette::Base));
        juanzhi::ui::enableThemedLook(0);
    }

    // Books named on the command line (a file manager's "open with") come
    // in as a drop does: the books into the first page, the rest noted.
    void booksGivenAtStartAreImportedAsDropped() {
        // A relative name such as 书2.txt is resolved against the folder passed as the second
        // argument. The books come in by name, 书1 before 书2, whatever order they are given in, and
        // the picture is left out. QTRY_VERIFY waits for the import to finish.
        const juanzhi::test::TempFolder folder;
        const QString book = qtPath(folder.write("书1.txt", "a"));
        const QString picture = qtPath(folder.write("封面.jpg", "d"));
        const QString other = qtPath(folder.write("书2.txt", "b"));
        // Named as a shell in the books' folder names them.
        window_->importGiven({QStringLiteral("书2.txt"), book, picture}, qtPath(folder.path()));
        QTRY_VERIFY(!window_->importing());
        QCOMPARE(rows().size(), 2);
        QCOMPARE(juanzhi::ui::shownText(
                     window_->workList().itemText(0, juanzhi::ui::WorkList::FullPathColumn)),
                 QDir::toNativeSeparators(book));
        QCOMPARE(juanzhi::ui::shownText(
                     window_->workList().itemText(1, juanzhi::ui::WorkList::FullPathColumn)),
                 QDir::toNativeSeparators(other));
        QCOMPARE(label("透明标签1")->text(), QStringLiteral("成功导入"));
    }

    void dropImportsAsTheImportButtonDoes_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("importButton");
        QTest::newRow("rename page") << 0 << "超级按钮1";
        QTest::newRow("merge page") << 1 << "超级按钮4";
        QTest::newRow("replace page") << 3 << "超级按钮10";
        QTest::newRow("insert page") << 4 << "超级按钮8";
    }
    // Two windows reach the same page by different routes, one by two button imports and the other
    // by a button import and a drop, and they must end with the same rows and status panel. Both
    // count labels are set to 7 in between, so whatever the second import does to the count is
    // compared too.
    void dropImportsAsTheImportButtonDoes() {
        QFETCH(int, page);
        QFETCH(QString, importButton);
        const juanzhi::test::TempFolder folder;
        const QString a = qtPath(folder.write("书1.txt", "a"));
        const QString b = qtPath(folder.write("书2.txt", "b"));
        const QString earlier = qtPath(folder.write("早.txt", "c"));
        const QString picture = qtPath(folder.write("封面.jpg", "d"));
        const QString subfolder = QDir(qtPath(folder.path())).filePath(QStringLiteral("卷一"));
        QVERIFY(QDir().mkdir(subfolder));
        const auto page_ = static_cast<juanzhi::ui::Page>(page);

        // By the button, into a list that already holds a book.
        clickTab(page);
        // The first click imports earlier and the second imports a and b, which go above it.
        dialogs_.filesAnswers = {{earlier}, {a, b}};
        click(importButton.toUtf8().constData());
        window_->statusPanel(page_).countLabel->showText(QStringLiteral("7"));
        click(importButton.toUtf8().constData());

        // By a drop, in a window like it.
        FakeDialogs otherDialogs;
        MainWindow other(otherDialogs);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        clickTabOf(other, page);
        otherDialogs.filesAnswers = {{earlier}};
        juanzhi::test::clickButton(other, importButton.toUtf8().constData());
        other.statusPanel(page_).countLabel->showText(QStringLiteral("7"));
        // Dropped in a file manager's order: taken in the order of names.
        QVERIFY(juanzhi::test::dropFiles(other.workList().viewport(), {b, picture, subfolder, a}));

        QCOMPARE(rowsOf(other), rows());
        // The picture and the empty subfolder are the two items the message counts, and the drop
        // opens no file dialog.
        QCOMPARE(rows(), (QList<Row>{row("1", a), row("2", b), row("1", earlier)}));
        QCOMPARE(panelOf(other, page_), panelOf(*window_, page_));
        QCOMPARE(otherDialogs.filesQuestions.size(), 1u);  // the drop asked nothing
        QCOMPARE(otherDialogs.messages.size(), 1u);
        QCOMPARE(otherDialogs.messages[0].text, IgnoredTwo);
        QCOMPARE(otherDialogs.messages[0].title, QStringLiteral("提示"));
        // The button window was given only books, so it showed no message.
        QVERIFY(dialogs_.messages.empty());
    }

    // Only the first book by name is taken, one.txt before two.txt. The picture and the folder
    // named like a book count as ignored, and the second book is noted separately in the same
    // message.
    void dropOnTheSplitPageTakesTheFirstBookAndProposesItsTitle() {
        const juanzhi::test::TempFolder folder;
        const QString first =
            qtPath(folder.write("one.txt", gbkBytes("《书名》作者：某人\r\n第一章\r\n")));
        const QString second = qtPath(folder.write("two.txt", gbkBytes("[另一本]/某人\r\n")));
        const QString picture = qtPath(folder.write("封面.jpg", "d"));
        const QString link = qtPath(folder.file("文件夹.txt"));
        QVERIFY(QDir().mkdir(link));  // a folder in a book's name
        clickTab(2);
        find<QLineEdit>("编辑框5")->setText(QStringLiteral("typed"));

        QVERIFY(drop({picture, first, link, second}));
        QCOMPARE(rows(), QList<Row>{row("1", first)});
        QCOMPARE(find<QLineEdit>("编辑框5")->text(), QStringLiteral("书名"));
        QCOMPARE(label("透明标签19")->text(), QStringLiteral("成功导入"));
        QCOMPARE(dialogs_.fileQuestions, 0);
        QCOMPARE(dialogs_.messages.size(), 1u);
        QCOMPARE(dialogs_.messages[0].text,
                 IgnoredTwo + QStringLiteral("\n分割文档只导入第一个txt文档，另有 1 个未导入"));
    }

    // Dropped folders are searched beside the window: meanwhile it takes no
    // other work (no page switch, no 开始, no second drop), and closing it
    // gives the search up and imports nothing.
    void droppedFoldersAreSearchedBesideTheWindow() {
        const juanzhi::test::TempFolder folder;
        std::filesystem::create_directory(folder.file("卷"));
        const QString book = qtPath(folder.write("卷/第1部.txt", "a"));
        const QList<QUrl> urls{QUrl::fromLocalFile(qtPath(folder.file("卷")))};

        // The search is still running when importDropped returns: importing() is true and the tabs
        // and list are disabled until QTRY_VERIFY sees it end.
        window_->importDropped(urls);
        QVERIFY(window_->importing());
        QVERIFY(!find<PageTabs>("高级选择夹1")->isEnabled());
        QVERIFY(!window_->workList().isEnabled());
        QTRY_VERIFY(!window_->importing());
        QVERIFY(find<PageTabs>("高级选择夹1")->isEnabled());
        QVERIFY(window_->workList().isEnabled());
        QCOMPARE(rows(), QList<Row>{row("1", book)});

        clickTab(1);
        // A second search is started and the window closed at once. The switch to page 1 already
        // emptied the list, so after a short wait the list must still be empty and no message
        // shown.
        window_->importDropped(urls);
        window_->close();
        QVERIFY(!window_->importing());
        QVERIFY(!window_->isVisible());
        QTest::qWait(50);
        QCOMPARE(window_->workList().itemCount(), 0);
        QVERIFY(dialogs_.messages.empty());
    }

    // A drop in which every item is ignored leaves the rows, state and count as they were and only
    // shows the message.
    void dropWithoutBooksChangesNothingButSaysWhy() {
        const juanzhi::test::TempFolder folder;
        const QString book = qtPath(folder.write("甲.txt", "a"));
        dialogs_.filesAnswers.push_back({book});
        click("超级按钮1");

        // A folder without books, and a book that is gone.
        std::filesystem::create_directory(folder.file("空"));
        folder.write("空/封面.jpg", "d");
        QVERIFY(drop({qtPath(folder.file("空")), qtPath(folder.file("没有这本.txt"))}));
        QCOMPARE(rows(), QList<Row>{row("1", book)});
        QCOMPARE(label("透明标签1")->text(), QStringLiteral("成功导入"));
        QCOMPARE(label("透明标签3")->text(), QStringLiteral("1"));
        QCOMPARE(dialogs_.messages.size(), 1u);
        QCOMPARE(dialogs_.messages[0].text, IgnoredTwo);

        // Dragged text is no file at all: the list does not take it.
        QMimeData text;
        text.setText(QStringLiteral("/books/甲.txt"));
        // Plain text on the drag data is refused, and dropOn returns false.
        QVERIFY(!juanzhi::test::dropOn(window_->workList().viewport(), text));
        QCOMPARE(window_->workList().itemCount(), 1);
    }

    void aNameTheCodePageCannotHoldIsLeftOutAndSaidSo() {
        // A lone surrogate has no form in any code page.
        const QString unnamable =
            QStringLiteral("/books/书") + QChar(0xD800) + QStringLiteral(".txt");
        const QString note = QStringLiteral("1 个文件的名字含有GBK中没有的字符，未导入");

        // Chosen alone: nothing is imported, and the page does not claim it.
        dialogs_.filesAnswers.push_back({unnamable});
        click("超级按钮1");
        QCOMPARE(window_->workList().itemCount(), 0);
        QCOMPARE(label("透明标签1")->text(), QStringLiteral("未导入"));
        QCOMPARE(dialogs_.messages.back().text, note);

        // Mixed with a good book, only the good one is imported and the state says 成功导入; the note
        // comes again as a second message.
        dialogs_.filesAnswers.push_back({unnamable, QStringLiteral("/books/甲.txt")});
        click("超级按钮1");
        QCOMPARE(rows(), QList<Row>{row("1", QStringLiteral("/books/甲.txt"))});
        QCOMPARE(label("透明标签1")->text(), QStringLiteral("成功导入"));
        QCOMPARE(dialogs_.messages.size(), 2u);

        // The split page's single-file import refuses the same name in the same way and shows the
        // same note.
        clickTab(2);
        dialogs_.fileAnswers.push_back(unnamable);
        click("超级按钮12");
        QCOMPARE(window_->workList().itemCount(), 0);
        QCOMPARE(label("透明标签19")->text(), QStringLiteral("未导入"));
        QCOMPARE(dialogs_.messages.size(), 3u);
        QCOMPARE(dialogs_.messages.back().text, note);
    }

    // A window given a chosen folder names that folder, instead of 软件所在目录, in the note and in the
    // merge and split tab tips. The folder is made only when an import first opens the dialog
    // there.
    void anUnwritableProgramFolderSendsBooksToTheUsersOwnFolder() {
        const juanzhi::test::TempFolder documents;
        const QString own = QDir::toNativeSeparators(
            QDir(qtPath(documents.path())).filePath(QStringLiteral("卷帙坊")));
        FakeDialogs dialogs;
        MainWindow window(dialogs, *juanzhi::ui::chosenPath(own));

        const auto* note = juanzhi::test::findControl<TransparentLabel>(window, "透明标签20");
        const QString lead = QStringLiteral("注意：合并文档以及分割文档的保存目录为");
        QVERIFY(note->text().startsWith(lead));
        QVERIFY(!note->text().contains(QStringLiteral("软件所在目录")));
        // The folder shows either in the note's text or, in full, in its tool tip.
        QVERIFY2(note->text() == lead + own || note->toolTip() == lead + own,
                 qPrintable(note->text()));
        // Either way, the text shown fits within the label's width.
        QVERIFY(note->fontMetrics().horizontalAdvance(note->text()) <= note->width());
        const QTabBar* tabs = juanzhi::test::findControl<PageTabs>(window, "高级选择夹1")->tabBar();
        QVERIFY(tabs->tabToolTip(1).contains(QStringLiteral("注意：合并后的文件存放在") + own));
        QVERIFY(tabs->tabToolTip(2).contains(QStringLiteral("注意：分割后的文件存放在") + own));

        QVERIFY(!QDir(own).exists());  // made when first needed
        juanzhi::test::clickButton(window, "超级按钮1");
        QCOMPARE(dialogs.filesQuestions.back().folder, own);
        QVERIFY(QDir(own).exists());
    }

    void closeButtonClosesTheWindow() {
        click("按钮1");
        QVERIFY(!window_->isVisible());
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
