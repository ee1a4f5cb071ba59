// The work list as its callers use it, and as the user sees it.
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

#include <filesystem>

#include "platform/path.h"
#include "support/encoded.h"
#include "support/gbk.h"
#include "support/temp_folder.h"
#include "ui/look.h"
#include "ui/screen_text.h"
#include "ui/start_up.h"
#include "ui/work_list.h"

using juanzhi::ByteText;
using juanzhi::Charset;
using juanzhi::test::gbk;
using juanzhi::test::raw;
using juanzhi::test::TempFolder;
using juanzhi::ui::WorkList;

namespace {

// Gives the cell's visible text, or an empty string when no item sits at that row and column. This
// keeps comparisons between two lists defined.
QString shown(const WorkList& list, int row, int column) {
    const QTableWidgetItem* cell = list.item(row, column);
    return cell == nullptr ? QString() : cell->text();
}

// Lists the number column of every row as screen text, in row order, to show the order the rows
// are in.
QStringList numbers(const WorkList& list) {
    QStringList all;
    for (int row = 0; row < list.itemCount(); ++row) {
        all << juanzhi::ui::shownText(list.itemText(row, WorkList::NumberColumn));
    }
    return all;
}

}  // namespace

// Most tests build a WorkList without a parent. Those that look at layout, painting or hints also
// show it and wait until it is exposed.
class WorkListTest : public QObject {
    Q_OBJECT

  private slots:
    // The font every control has in the program.
    void initTestCase() { juanzhi::ui::setUpApplication(); }

    // insertItem returns the row the item landed in. Into the empty list, 0 gives row 0; 5 lies
    // past the end, so "b" is appended at 1; -1 appends "c" at 2; 1 puts "d" before "b". The order
    // is a, d, b, c, and a fresh row has an empty full path.
    void insertPlacesRowsAndOutOfRangeAppends() {
        WorkList list(nullptr);
        QCOMPARE(list.insertItem(0, ByteText("a")), 0);
        QCOMPARE(list.insertItem(5, ByteText("b")), 1);
        QCOMPARE(list.insertItem(-1, ByteText("c")), 2);
        QCOMPARE(list.insertItem(1, ByteText("d")), 1);
        QCOMPARE(numbers(list), (QStringList{"a", "d", "b", "c"}));
        QCOMPARE(list.itemText(1, WorkList::FullPathColumn), ByteText());
    }

    // Rows put in by the thousand look and read exactly as rows put in
    // one by one, wherever they go.
    void rowsInsertedTogetherEqualRowsInsertedOneByOne() {
        // The paths mix a short GBK path, a long GBK path that gets shortened, and plain ASCII.
        const std::vector<ByteText> paths = {
            gbk("/书/甲.txt"),
            gbk("/很长很长很长很长的文件夹名字/还有一层很长的文件夹/第二本书.txt"),
            ByteText("/books/c.txt")};
        WorkList oneByOne(nullptr);
        WorkList together(nullptr);
        // Both lists start with one row "9", so the bulk insert must place its rows ahead of an
        // existing one and leave it after them.
        for (WorkList* list : {&oneByOne, &together}) {
            list->insertItem(0, ByteText("9"));
            list->setItemPath(0, ByteText("/old.txt"));
        }
        for (int row = 0; row < static_cast<int>(paths.size()); ++row) {
            // Rows are numbered 1, 2, 3 with numberToText. insertItems(0, 1, paths) has to produce
            // the same numbers for the comparison below to hold.
            oneByOne.insertItem(row, juanzhi::numberToText(static_cast<std::int32_t>(row + 1)));
            oneByOne.setItemPath(row, paths[static_cast<std::size_t>(row)]);
        }
        together.insertItems(0, 1, paths);

        // Three new rows plus the old one make 4. Every cell of the three columns must match in
        // stored bytes, shown text, hint and item flags.
        QCOMPARE(together.itemCount(), 4);
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 3; ++column) {
                QCOMPARE(together.itemText(row, column), oneByOne.itemText(row, column));
                QCOMPARE(shown(together, row, column), shown(oneByOne, row, column));
                QCOMPARE(together.item(row, column)->toolTip(),
                         oneByOne.item(row, column)->toolTip());
                QCOMPARE(together.item(row, column)->flags(), oneByOne.item(row, column)->flags());
            }
        }
    }

    void missingRowsReadEmptyAndIgnoreWrites() {
        WorkList list(nullptr);
        list.insertItem(0, ByteText("1"));
        // Rows 1 and -1 lie outside the single row, and columns 3 and -1 outside the three
        // columns. Writes there do nothing, reads give an empty ByteText, and no row is added.
        for (const auto& [row, column] : {std::pair{1, 0}, {-1, 0}, {0, 3}, {0, -1}}) {
            list.setItemText(row, column, ByteText("x"));
            QCOMPARE(list.itemText(row, column), ByteText());
        }
        QCOMPARE(list.itemCount(), 1);
        QCOMPARE(list.itemText(0, 0), ByteText("1"));
    }

    void pathIsStoredWholeAndShownShortened() {
        WorkList list(nullptr);
        list.insertItem(0, ByteText("1"));
        const ByteText longPath = gbk("/home/reader/下载/小说/武侠/金庸全集/第一卷/射雕英雄传.txt");
        list.setItemPath(0, longPath);
        QCOMPARE(list.itemText(0, WorkList::FullPathColumn), longPath);
        // The shown column holds compactPath of the full path at ShownPathCapacity, no longer than
        // 51 bytes here. The full path column still shows the whole path, decoded.
        QCOMPARE(list.itemText(0, WorkList::ShownPathColumn),
                 juanzhi::compactPath(longPath, WorkList::ShownPathCapacity));
        QVERIFY(list.itemText(0, WorkList::ShownPathColumn).size() <= 51);
        QCOMPARE(shown(list, 0, WorkList::FullPathColumn),
                 QStringLiteral("/home/reader/下载/小说/武侠/金庸全集/第一卷/射雕英雄传.txt"));

        const ByteText shortPath = gbk("/书/甲.txt");
        list.setItemPath(0, shortPath);
        // A path that already fits is shown unchanged.
        QCOMPARE(list.itemText(0, WorkList::ShownPathColumn), shortPath);
    }

    void bytesThatAreNoCharacterStayBytes() {
        WorkList list(nullptr);
        list.insertItem(0, ByteText("1"));
        const ByteText odd =
            raw("/\xB0\xA1"
                "\xFF\x30.txt");  // 啊, then a pair GBK lacks
        list.setItemPath(0, odd);
        QCOMPARE(list.itemText(0, WorkList::FullPathColumn), odd);
        // The shown text marks unreadable bytes with U+FFFD, while itemText still returns the
        // bytes exactly as given.
        QCOMPARE(shown(list, 0, WorkList::FullPathColumn), QStringLiteral("/啊\uFFFD.txt"));
    }

    void selectionBelongsToItsRow() {
        WorkList list(nullptr);
        for (const char* number : {"1", "2", "3"}) {
            list.insertItem(-1, ByteText(number));
        }
        // -1 means no row is selected.
        QCOMPARE(list.selectedIndex(), -1);
        list.selectIndex(1);
        QCOMPARE(list.selectedIndex(), 1);
        QCOMPARE(list.currentRow(), 1);

        // Inserting above the selected row carries the selection along, from 1 to 2.
        list.insertItem(0, ByteText("new"));
        QCOMPARE(list.selectedIndex(), 2);

        list.selectIndex(7);  // no such row: nothing changes
        QCOMPARE(list.selectedIndex(), 2);
        // -1 clears the selection.
        list.selectIndex(-1);
        QCOMPARE(list.selectedIndex(), -1);

        list.selectIndex(0);
        // clearItems also drops the selection.
        list.clearItems();
        QCOMPARE(list.itemCount(), 0);
        QCOMPARE(list.selectedIndex(), -1);
    }

    void userCanNeitherSortNorEditRows() {
        WorkList list(nullptr);
        list.resize(384, 355);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        for (const char* number : {"2", "1", "3"}) {
            list.setItemPath(list.insertItem(-1, ByteText(number)), ByteText("/b.txt"));
        }
        QHeaderView* header = list.horizontalHeader();
        for (int column = 0; column < 3; ++column) {
            // Each click lands just inside a header section's left edge. The rows keep their
            // inserted order 2, 1, 3, so the header does not sort.
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(column) + 2, 5));
        }
        QCOMPARE(numbers(list), (QStringList{"2", "1", "3"}));

        const QRect cell = list.visualItemRect(list.item(1, WorkList::ShownPathColumn));
        // A double click on a path cell selects its row but opens no editor.
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(list.findChild<QLineEdit*>(), nullptr);  // no editor opened
        QCOMPARE(list.selectedIndex(), 1);

        // The number and path columns get 40 and 340 pixels. The full path column is 0 wide, out
        // of sight but still titled 真实地址.
        QCOMPARE(list.columnWidth(WorkList::NumberColumn), 40);
        QCOMPARE(list.columnWidth(WorkList::ShownPathColumn), 340);
        QCOMPARE(list.columnWidth(WorkList::FullPathColumn), 0);
        QCOMPARE(header->model()->headerData(2, Qt::Horizontal).toString(),
                 QStringLiteral("真实地址"));
        QVERIFY(list.showGrid());
        // The selected row stays marked when another control has the focus.
    }

    void aFullListShowsFifteenRowsAndScrollsOnlyDownwards() {
        WorkList list(nullptr);
        list.resize(384, 355);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // Forty rows overflow the list, so the vertical scroll bar must appear.
        for (int row = 0; row < 40; ++row) {
            list.setItemPath(list.insertItem(-1, ByteText(std::to_string(row + 1))),
                             gbk("/书/很长的文件夹名字/第一部.txt"));
        }
        // QTRY waits because the scroll bar shows only after the layout has run in the event loop.
        QTRY_VERIFY(list.verticalScrollBar()->isVisible());
        const QRect fifteenth = list.visualItemRect(list.item(14, WorkList::NumberColumn));
        // Row 15 (index 14) must end inside the viewport. On failure the message gives the row
        // height and the room available.
        QVERIFY2(fifteenth.bottom() < list.viewport()->height(),
                 qPrintable(QStringLiteral("row height %1, room %2")
                                .arg(fifteenth.height())
                                .arg(list.viewport()->height())));
        // A row is as high as its text, not a fixed style's generous row.
        QVERIFY(fifteenth.height() <= list.fontMetrics().height() + 4);

        // Once the vertical bar takes its width, the two visible columns together fill the
        // viewport exactly, so no horizontal bar appears.
        QVERIFY(!list.horizontalScrollBar()->isVisible());
        QCOMPARE(
            list.columnWidth(WorkList::NumberColumn) + list.columnWidth(WorkList::ShownPathColumn),
            list.viewport()->width());

        // Emptied, the path column has its whole width back.
        list.clearItems();
        // With the rows gone, the vertical bar disappears and the path column returns to 340.
        QTRY_COMPARE(list.columnWidth(WorkList::ShownPathColumn), 340);
    }

    void restingOnARowShowsItsFullPath() {
        WorkList list(nullptr);
        list.resize(384, 355);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        const QString longPath =
            QStringLiteral("/home/reader/下载/小说/武侠/金庸全集/第一卷/射雕英雄传.txt");
        for (const QString& path : {QStringLiteral("/书/甲.txt"), longPath}) {
            // typedText gives an optional, dereferenced here to get the bytes for the path.
            list.setItemPath(list.insertItem(-1, ByteText("1")), *juanzhi::ui::typedText(path));
        }
        // Rows that exchange their paths exchange their hints too.
        list.setItemText(0, WorkList::ShownPathColumn, list.itemText(1, WorkList::ShownPathColumn));
        list.setItemText(0, WorkList::FullPathColumn, list.itemText(1, WorkList::FullPathColumn));

        // The hint comes up on the number column too. In either column, its first line must be the
        // long path row 0 took over from row 1.
        for (const int column : {WorkList::NumberColumn, WorkList::ShownPathColumn}) {
            const QPoint onRow = list.visualItemRect(list.item(0, column)).center();
            // A ToolTip help event sent to the viewport stands for the pointer resting there. It
            // carries both the viewport point and the matching screen point.
            QHelpEvent rest(QEvent::ToolTip, onRow, list.viewport()->mapToGlobal(onRow));
            QApplication::sendEvent(list.viewport(), &rest);
            QTRY_VERIFY(QToolTip::isVisible());
            // Only the first line is compared; the lines after it hold more, such as the encoding.
            QCOMPARE(QToolTip::text().section(QLatin1Char('\n'), 0, 0), longPath);
            QToolTip::hideText();
        }
    }

    // Each book's encoding is found when its hint is asked for.
    void aRowsHintNamesItsBooksEncoding() {
        const TempFolder folder;
        const ByteText utf8 =
            folder.book("u.txt", juanzhi::testing::encoded(Charset::Utf8, "《雪》\r\n正文"));
        const ByteText big5 =
            folder.book("b.txt", juanzhi::testing::encoded(Charset::Big5, "《雪中行》作者：某人"));
        // The explicit length 10 keeps the zero bytes that a C string would cut short.
        const ByteText binary = folder.book("x.txt", std::string("\x7F"
                                                                 "ELF\0\0\0\0\x01\x02",
                                                                 10));
        WorkList list(nullptr);
        for (const ByteText& path : {utf8, big5, binary}) {
            list.setItemPath(list.insertItem(-1, ByteText("1")), path);
        }
        // QTRY waits because each book's encoding is found beside the window, not at once.
        QTRY_VERIFY(list.bookTip(0).endsWith(QStringLiteral("\n编码：UTF-8")));
        QTRY_VERIFY(list.bookTip(1).endsWith(QStringLiteral("\n编码：Big5")));
        QTRY_VERIFY(list.bookTip(2).contains(QStringLiteral("非文本")));
    }

    // The hint reads its book beside the window, says that it is reading
    // meanwhile, and reads the book again once a job has made a new file
    // of it.
    void aRowsHintReadsItsBookBesideTheWindow() {
        const TempFolder folder;
        const ByteText path =
            folder.book("u.txt", juanzhi::testing::encoded(Charset::Utf8, "《雪》\r\n正文"));
        WorkList list(nullptr);
        list.setItemPath(list.insertItem(-1, ByteText("1")), path);
        // Right after setItemPath, before any reading has finished, the hint says it is still
        // reading.
        QVERIFY(list.bookTip(0).endsWith(QStringLiteral("编码：正在读取…")));
        QTRY_VERIFY(list.bookTip(0).endsWith(QStringLiteral("编码：UTF-8")));

        // A new file in its place, as every job writes one.
        folder.write("new.txt", juanzhi::testing::encoded(Charset::Big5, "《雪中行》作者：某人"));
        // rename replaces u.txt with the Big5 file. The next hint reports reading again before
        // naming Big5.
        std::filesystem::rename(folder.file("new.txt"), folder.file("u.txt"));
        QVERIFY(list.bookTip(0).endsWith(QStringLiteral("编码：正在读取…")));
        QTRY_VERIFY(list.bookTip(0).endsWith(QStringLiteral("编码：Big5")));
    }

    void selectedRowStaysMarkedWithoutFocus() {
        QWidget window;
        auto* list = new WorkList(&window);
        // Where a look greys the selection of inactive windows, the list keeps it.
        QPalette colours = list->palette();
        // The active and inactive highlights differ. A cell painted in the active colour while
        // another window has the focus shows the list keeps its marking.
        colours.setColor(QPalette::Active, QPalette::Highlight, QColor(0x93, 0xA0, 0x70));
        colours.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0xE0, 0xE0, 0xE0));
        list->setPalette(colours);
        list->setGeometry(0, 0, 384, 200);
        window.resize(384, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        list->setItemPath(list->insertItem(0, ByteText("1")), ByteText("/a.txt"));
        list->selectIndex(0);
        // A separate top-level window is made active so that the list's window loses the focus.
        QLineEdit elsewhere;  // another window takes the focus
        elsewhere.show();
        elsewhere.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        QVERIFY(!window.isActiveWindow());

        const QRect cell = list->visualItemRect(list->item(0, WorkList::ShownPathColumn));
        const QImage picture = list->viewport()->grab().toImage();
        // The pixel is taken just inside the cell's right edge, halfway down the row.
        QCOMPARE(picture.pixelColor(cell.right() - 3, cell.center().y()), QColor(0x93, 0xA0, 0x70));
    }
};

// QTEST_MAIN creates the application and runs the private slots, with initTestCase setting the
// program's font first.
QTEST_MAIN(WorkListTest)
#include "work_list_test.moc"
