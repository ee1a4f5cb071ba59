// Where new books go: beside a program that can write there, otherwise into
// the user's own folder.
#include <QDir>
#include <QStandardPaths>
#include <QTest>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "platform/path.h"

#include "support/temp_folder.h"
#include "ui/output_folder.h"
#include "ui/screen_text.h"

using juanzhi::ui::chooseOutputFolder;
using juanzhi::ui::shownText;

namespace {

// Turns a filesystem path into a QString by way of its narrow string form, read as UTF-8.
QString qtPath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

}  // namespace

// Each test either checks which folder chooseOutputFolder picks (the program's own folder, or a
// 卷帙坊 folder inside the documents folder it is given) or checks how the window names a folder.
class OutputFolderTest : public QObject {
    Q_OBJECT

  private slots:
    void aWritableProgramFolderKeepsTheBooks() {
        // A fresh temporary folder that the running user can write to and that starts empty, so
        // any file left behind by the writability check would show up below.
        const juanzhi::test::TempFolder program;
        // chosenPath returns something that is dereferenced without a check, so every path handed
        // to it here must be accepted.
        const auto folder = *juanzhi::ui::chosenPath(qtPath(program.path()));
        // The documents path is never created; it is not needed, because the writable program
        // folder wins.
        QCOMPARE(chooseOutputFolder(folder, QStringLiteral("/home/reader/文档")), folder);
        QCOMPARE(juanzhi::test::namesIn(program.path()).size(), 0u);  // the probe is gone
    }

    void anUnwritableProgramFolderSendsThemToTheUsersOwn_data() {
        QTest::addColumn<QString>("programFolder");
        // Not even the superuser may create a file in these.
        QTest::newRow("a system folder") << "/proc";
        // A missing folder counts as unwritable, and so does one whose parent is missing as well.
        QTest::newRow("a folder that is not there") << "/nonexistent/卷帙坊";
    }
    void anUnwritableProgramFolderSendsThemToTheUsersOwn() {
        QFETCH(QString, programFolder);
        const juanzhi::test::TempFolder documents;
        // The expected folder is documents/卷帙坊 in native separators, which is how shownText
        // presents the choice.
        const QString own = QDir::toNativeSeparators(
            QDir(qtPath(documents.path())).filePath(QStringLiteral("卷帙坊")));
        const auto chosen =
            chooseOutputFolder(*juanzhi::ui::chosenPath(programFolder), qtPath(documents.path()));
        QCOMPARE(shownText(chosen), own);
        QVERIFY(!QDir(own).exists());  // made when first needed, not before

        // makeFolder creates the folder on demand and still returns true when the folder already
        // exists.
        QVERIFY(juanzhi::ui::makeFolder(chosen));
        QVERIFY(QDir(own).exists());
        QVERIFY(juanzhi::ui::makeFolder(chosen));  // again: already there
    }

#ifndef Q_OS_WIN
    // Root may write into anyone's folder, but a program someone else keeps
    // gets no books of root's beside it.
    void aProgramFolderOfSomeoneElsesSendsThemToTheUsersOwn() {
        if (::geteuid() != 0) {
            QSKIP("only root can give a folder away");
        }
        const juanzhi::test::TempFolder program;
        const juanzhi::test::TempFolder documents;
        // Changing the owner to ID 65534 gives the folder to another account, even though root
        // could still write into it.
        QVERIFY(::chown(program.path().c_str(), 65534, 65534) == 0);
        const auto chosen = chooseOutputFolder(*juanzhi::ui::chosenPath(qtPath(program.path())),
                                               qtPath(documents.path()));
        QCOMPARE(shownText(chosen),
                 QDir::toNativeSeparators(
                     QDir(qtPath(documents.path())).filePath(QStringLiteral("卷帙坊"))));
    }
#endif

    void anInstalledProgramSendsThemToTheUsersOwnThoughItsFolderBeWritable() {
        const juanzhi::test::TempFolder userPrograms;
        const juanzhi::test::TempFolder documents;
        // The program sits in a 卷帙坊 folder under userPrograms, and the third argument lists the
        // install folders. The unrelated "/elsewhere" entry must not stop the userPrograms entry
        // from matching.
        const QString installed =
            QDir(qtPath(userPrograms.path())).filePath(QStringLiteral("卷帙坊"));
        QVERIFY(QDir().mkpath(installed));
        const QString own = QDir::toNativeSeparators(
            QDir(qtPath(documents.path())).filePath(QStringLiteral("卷帙坊")));
        QCOMPARE(shownText(chooseOutputFolder(
                     *juanzhi::ui::chosenPath(installed), qtPath(documents.path()),
                     {QStringLiteral("/elsewhere"), qtPath(userPrograms.path())})),
                 own);
        // A folder whose name starts with two dots is inside too.
        const QString dotted = QDir(qtPath(userPrograms.path())).filePath(QStringLiteral("..书"));
        QVERIFY(QDir().mkpath(dotted));
        QCOMPARE(
            shownText(chooseOutputFolder(*juanzhi::ui::chosenPath(dotted), qtPath(documents.path()),
                                         {qtPath(userPrograms.path())})),
            own);
        // A portable copy merely named alike, beside that folder, keeps its books.
        const QString beside = qtPath(userPrograms.path()) + QStringLiteral("2");
        QVERIFY(QDir().mkpath(beside));
        const auto besideFolder = *juanzhi::ui::chosenPath(beside);
        QCOMPARE(chooseOutputFolder(besideFolder, qtPath(documents.path()),
                                    {qtPath(userPrograms.path())}),
                 besideFolder);
        // This folder lies outside both temporary folders, so it is removed here by hand.
        QVERIFY(QDir(beside).removeRecursively());
#ifndef Q_OS_WIN
        // A program under the system's own folders counts as installed,
        // whoever runs it: root could write there.
        QVERIFY(juanzhi::ui::installFolders().contains(QStringLiteral("/usr")));
        QCOMPARE(
            shownText(chooseOutputFolder(*juanzhi::ui::chosenPath(QStringLiteral("/usr/bin")),
                                         qtPath(documents.path()), juanzhi::ui::installFolders())),
            own);
#endif
    }

    // Empty folder means the program directory. The name column is the full form; shortName puts
    // the documents folder's display name in place of its path. For example, documents
    // "/home/u/Documents" shown as "Documents" gives "Documents/卷帙坊".
    void theWindowNamesTheFolderShortlyWhereItCan_data() {
        QTest::addColumn<QString>("folder");  // empty: the program's own
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shortName");
        const QString documents =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        const QString own = QDir(documents).filePath(QStringLiteral("卷帙坊"));
        const QString shown = QStandardPaths::displayName(QStandardPaths::DocumentsLocation);
        // The program's folder is named by a fixed phrase in both the full and the short form.
        QTest::newRow("the program's folder") << ""
                                              << "软件所在目录"
                                              << "软件所在目录";
        QTest::newRow("the user's own") << own << own << shown + QStringLiteral("/卷帙坊");
        QTest::newRow("elsewhere") << "/srv/书库"
                                   << "/srv/书库"
                                   << "/srv/书库";
        // The documents path plus "2" is a different folder, so the short form keeps the full
        // path.
        QTest::newRow("a sibling named alike")
            << documents + QStringLiteral("2/卷帙坊") << documents + QStringLiteral("2/卷帙坊")
            << documents + QStringLiteral("2/卷帙坊");
    }
    void theWindowNamesTheFolderShortlyWhereItCan() {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, shortName);
        const auto path =
            folder.isEmpty() ? juanzhi::programDirectory() : *juanzhi::ui::chosenPath(folder);
        // The window names folders in the system's own form.
        QCOMPARE(juanzhi::ui::outputFolderName(path), QDir::toNativeSeparators(name));
        QCOMPARE(juanzhi::ui::shortOutputFolderName(path), QDir::toNativeSeparators(shortName));
    }
};

// QTEST_MAIN supplies main, which runs every private slot. The moc include is needed because
// Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(OutputFolderTest)
#include "output_folder_test.moc"
