// What counts as a book among the things dropped on the work list.
#include <QDir>
#include <QFile>
#include <QTest>

#include <filesystem>

#include "support/temp_folder.h"
#include "ui/dropped_files.h"

using juanzhi::ui::sortDropped;

namespace {

#ifdef Q_OS_WIN
constexpr bool Shortcuts = true;
#else
constexpr bool Shortcuts = false;
#endif

// A link's name: Windows knows a shortcut by its suffix.
QString linkName(const char* name) {
    const QString link = QString::fromUtf8(name);
    return Shortcuts ? link + QStringLiteral(".lnk") : link;
}

}  // namespace

class DroppedFilesTest : public QObject {
    Q_OBJECT

  private slots:
    void onlyTextFilesAreBooks_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("book");  // the path imported, or none
        QTest::newRow("a book") << "书.txt"
                                << "书.txt";
        QTest::newRow("capital suffix") << "BOOK.TXT"
                                        << "BOOK.TXT";
        QTest::newRow("a picture") << "封面.jpg"
                                   << "";
        QTest::newRow("no suffix") << "readme"
                                   << "";
        QTest::newRow("a folder named like a book") << "文件夹.txt"
                                                    << "";
        // Links on Windows are shortcuts, files of their own whose target is
        // the book; elsewhere a symbolic link to a book is read as the book.
        QTest::newRow("a link to a book")
            << linkName("链接.txt") << (Shortcuts ? "book.txt" : "链接.txt");
        QTest::newRow("a link to a folder") << linkName("链接到文件夹.txt") << "";
        QTest::newRow("a link to nowhere") << linkName("断链.txt") << "";
        QTest::newRow("a file that is gone") << "不在了.txt"
                                             << "";
    }
    void onlyTextFilesAreBooks() {
        QFETCH(QString, name);
        QFETCH(QString, book);
        const juanzhi::test::TempFolder folder;
        const QDir here(QString::fromStdString(folder.path().string()));
        folder.write("书.txt", "x");
        folder.write("BOOK.TXT", "x");
        folder.write("封面.jpg", "x");
        folder.write("readme", "x");
        QVERIFY(here.mkdir(QStringLiteral("文件夹.txt")));
        // Wine keeps a shortcut's target in the ANSI code page only, so
        // the book it points to has a name any code page holds.
        folder.write("book.txt", "x");
        QVERIFY(QFile::link(here.filePath(QStringLiteral("book.txt")),
                            here.filePath(linkName("链接.txt"))));
        QVERIFY(QFile::link(here.filePath(QStringLiteral("文件夹.txt")),
                            here.filePath(linkName("链接到文件夹.txt"))));
        if (!Shortcuts) {  // a shortcut cannot be made to nothing
            QVERIFY(QFile::link(here.filePath(QStringLiteral("无.txt")),
                                here.filePath(linkName("断链.txt"))));
        }

        const auto dropped = sortDropped({QUrl::fromLocalFile(here.filePath(name))});
        const QStringList books = book.isEmpty() ? QStringList{} : QStringList{here.filePath(book)};
        QCOMPARE(dropped.books, books);
        QCOMPARE(dropped.ignored, book.isEmpty() ? 1 : 0);
    }

    // A file manager hands a drop over in an order of its own: books come
    // in natural order (第2部 before 第10部), those of a dropped folder and
    // its folders with them.
    void booksComeInNaturalOrderWithThoseOfDroppedFolders() {
        const juanzhi::test::TempFolder folder;
        const QDir here(QString::fromStdString(folder.path().string()));
        const auto path = [&](const char* name) {
            return QDir::fromNativeSeparators(here.filePath(QString::fromUtf8(name)));
        };
        QVERIFY(here.mkpath(QStringLiteral("a/b")));
        QVERIFY(here.mkdir(QStringLiteral("空")));
        QVERIFY(here.mkpath(QStringLiteral("a/.隐藏")));
        for (const char* name :
             {"第10部.txt", "第2部.txt", "a/第1卷.txt", "a/b/第3卷.TXT", "a/封面.jpg",
              "a/第02卷.txt", "a/._第1卷.txt", "a/.隐藏/第9卷.txt"}) {
            folder.write(name, "x");
        }
        const auto dropped = sortDropped(
            {QUrl::fromLocalFile(path("第10部.txt")),
             QUrl(QStringLiteral("https://example.org/c.txt")), QUrl::fromLocalFile(path("a")),
             QUrl::fromLocalFile(path("第2部.txt")), QUrl::fromLocalFile(path("空"))});
        QCOMPARE(dropped.books,
                 (QStringList{path("a/b/第3卷.TXT"), path("a/第1卷.txt"), path("a/第02卷.txt"),
                              path("第2部.txt"), path("第10部.txt")}));
        QCOMPARE(dropped.ignored, 2);  // the address and the folder without books
    }
};

QTEST_MAIN(DroppedFilesTest)
#include "dropped_files_test.moc"
