// The program's real dialogs and message box, answered by a timer that acts
// as the user once the modal window is open.
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <functional>

#include "support/temp_folder.h"
#include "ui/fake_dialogs.h"
#include "ui/main_window.h"
#include "ui/qt_translation.h"
#include "ui/qt_user_dialogs.h"
#include "ui/start_up.h"

using juanzhi::ui::QtUserDialogs;

namespace {

// Runs `user` on the modal window once it is open.
template <typename Modal>
void whenOpen(std::function<void(Modal*)> user) {
    // The zero delay queues the lambda until the event loop next runs, which first happens inside
    // the blocking dialog call's own loop. Each test therefore arms whenOpen just before the call
    // under test, and the lambda finds the window already open. A singleShot fires once, so each
    // dialog opened needs its own whenOpen.
    QTimer::singleShot(0, [user] {
        // qobject_cast gives null when no modal window is open or when it is of another type. The
        // run then stops with qFatal instead of leaving the dialog waiting forever.
        auto* modal = qobject_cast<Modal*>(QApplication::activeModalWidget());
        if (modal == nullptr) {
            qFatal("the expected modal window is not open");
        }
        user(modal);
    });
}

// A path as Qt's dialogs give it: with / on every system.
QString pathOf(const std::filesystem::path& path) {
    // Going through u16string keeps names such as 甲.txt intact on every system.
    // fromNativeSeparators turns Windows backslashes into /, so the result compares equal to the
    // paths QFileDialog reports.
    return QDir::fromNativeSeparators(QString::fromStdU16String(path.u16string()));
}

// The visible captions of a dialog's labels and buttons that hold Latin
// words but no Chinese: Qt's English left untranslated.
QStringList englishCaptions(const QWidget& dialog) {
    // Both expressions are static, so each is compiled once for all calls. Two or more Latin
    // letters make a word, so a lone letter is not flagged. A caption such as "文本文档 (*.txt)" holds
    // a word but also Han characters, so it passes.
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    static const QRegularExpression chinese(QStringLiteral("\\p{Han}"));
    QStringList english;
    auto check = [&](const QString& caption) {
        if (caption.contains(word) && !caption.contains(chinese)) {
            english << caption;
        }
    };
    // Hidden labels and buttons are skipped because the user never sees their text.
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->isVisible()) {
            check(label->text());
        }
    }
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        if (button->isVisible()) {
            check(button->text());
        }
    }
    return english;
}

}  // namespace

// Takes the place of the system's file manager: what it was asked to open.
class UrlOpener : public QObject {
    Q_OBJECT

  public:
    // The URLs handed to open, in the order they came.
    QList<QUrl> opened;

  public slots:
    // The handler is found by name through QDesktopServices::setUrlHandler, so open has to stay a
    // slot with this signature.
    void open(const QUrl& url) { opened << url; }
};

// Each test that opens a dialog arms whenOpen first, then makes the blocking QtUserDialogs call,
// then checks what the lambda recorded.
class QtUserDialogsTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt's texts and the fonts as the program sets them up.
    void initTestCase() {
        // The Chinese Qt texts must load before any dialog opens. Otherwise the 确定 caption and the
        // check for English captions cannot pass.
        QVERIFY(juanzhi::ui::loadQtChinese(*QApplication::instance()));
        juanzhi::ui::setUpApplication();
    }

    // Each row pairs a filter written as alternating description|patterns with the Qt name filters
    // it must become. For example, "文本|*.txt;*.text" becomes "文本 (*.txt *.text)": semicolons turn
    // into spaces inside the parentheses. Trailing blanks are dropped, and an empty filter gives
    // no name filters.
    void filterPairsBecomeNameFilters_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("nameFilters");
        QTest::newRow("one pair") << "文本文档|*.txt" << QStringList{"文本文档 (*.txt)"};
        QTest::newRow("blanks at the end")
            << "文本文档|*.txt   " << QStringList{"文本文档 (*.txt)"};
        QTest::newRow("two pairs")
            << "文本文档|*.txt|所有文件|*.*" << QStringList{"文本文档 (*.txt)", "所有文件 (*.*)"};
        QTest::newRow("several patterns")
            << "文本|*.txt;*.text" << QStringList{"文本 (*.txt *.text)"};
        QTest::newRow("empty") << "" << QStringList{};
    }
    void filterPairsBecomeNameFilters() {
        QFETCH(QString, filter);
        QFETCH(QStringList, nameFilters);
        QCOMPARE(juanzhi::ui::nameFiltersFrom(filter), nameFilters);
    }

    void chooseFilesOffersTextFilesOfTheFolderAndReturnsFullPaths() {
        const juanzhi::test::TempFolder folder;
        const auto a = folder.write("甲.txt", "a");
        const auto b = folder.write("乙.txt", "b");
        QtUserDialogs dialogs;
        QString title, openedIn;
        QStringList nameFilters;
        bool severalFiles = false, openOnly = false, patternsHidden = false;
        // The list starts non-empty, so the final comparison with an empty list fails if the
        // lambda never ran.
        QStringList english{"not looked at"};
        whenOpen<QFileDialog>([&](QFileDialog* dialog) {
            title = dialog->windowTitle();
            openedIn = dialog->directory().absolutePath();
            nameFilters = dialog->nameFilters();
            severalFiles = dialog->fileMode() == QFileDialog::ExistingFiles;
            openOnly = dialog->acceptMode() == QFileDialog::AcceptOpen;
            patternsHidden = dialog->testOption(QFileDialog::HideNameFilterDetails);
            english = englishCaptions(*dialog);
            // The two names are quoted and separated by a space, the form QFileDialog's name field
            // takes for several files.
            dialog->selectFile(QStringLiteral("\"甲.txt\" \"乙.txt\""));
            // accept is reached through QDialog, where it is public. The virtual call still runs
            // QFileDialog's own accept, which takes the typed names as the selection.
            static_cast<QDialog*>(dialog)->accept();  // the OK button
        });
        const QStringList chosen =
            dialogs.chooseFiles(QStringLiteral("选择多个文件"), QStringLiteral("文本文档|*.txt"),
                                pathOf(folder.path()));
        // The result holds full paths with /, in the order the names were typed, not the bare
        // names.
        QCOMPARE(chosen, (QStringList{pathOf(a), pathOf(b)}));
        QCOMPARE(title, QStringLiteral("选择多个文件"));
        QCOMPARE(openedIn, pathOf(folder.path()));
        QCOMPARE(nameFilters, QStringList{"文本文档 (*.txt)"});
        QVERIFY(severalFiles);
        QVERIFY(openOnly);
        QVERIFY(patternsHidden);
        QCOMPARE(english, QStringList{});
    }

    // Rejecting gives an empty list from chooseFiles and an empty optional from chooseFile.
    void cancelledChoiceGivesNothing() {
        QtUserDialogs dialogs;
        whenOpen<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
        QVERIFY(dialogs
                    .chooseFiles(QStringLiteral("选择多个文件"), QStringLiteral("文本文档|*.txt"),
                                 QDir::tempPath())
                    .isEmpty());
        whenOpen<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
        QVERIFY(!dialogs.chooseFile().has_value());
    }

    // The same dialogs object is used twice. The second dialog opens on the file accepted the
    // first time, in that file's folder.
    void singleFileDialogProposesTheFileChosenLast() {
        const juanzhi::test::TempFolder folder;
        const QString book = pathOf(folder.write("书.txt", "x"));
        QtUserDialogs dialogs;
        bool oneFile = false;
        whenOpen<QFileDialog>([&](QFileDialog* dialog) {
            // chooseFile takes no arguments, yet its dialog offers one existing file under the
            // text-document filter.
            oneFile = dialog->fileMode() == QFileDialog::ExistingFile &&
                      dialog->nameFilters() == QStringList{"文本文档 (*.txt)"};
            // The user moves to the folder here, because this dialogs object was built without a
            // starting folder.
            dialog->setDirectory(pathOf(folder.path()));
            dialog->selectFile(QStringLiteral("书.txt"));
            static_cast<QDialog*>(dialog)->accept();  // the OK button
        });
        QCOMPARE(dialogs.chooseFile(), std::optional<QString>(book));
        QVERIFY(oneFile);

        QStringList proposed;
        QString openedIn;
        whenOpen<QFileDialog>([&](QFileDialog* dialog) {
            proposed = dialog->selectedFiles();
            openedIn = dialog->directory().absolutePath();
            dialog->reject();
        });
        // The remembered file is only proposed; rejecting the dialog still returns nothing.
        QVERIFY(!dialogs.chooseFile().has_value());
        QCOMPARE(proposed, QStringList{book});
        QCOMPARE(openedIn, pathOf(folder.path()));
    }

    void singleFileDialogFirstOpensInTheFolderItWasGiven() {
        const juanzhi::test::TempFolder folder;
        // The constructor's folder is where the first dialog opens.
        QtUserDialogs dialogs(pathOf(folder.path()));
        QString openedIn;
        whenOpen<QFileDialog>([&](QFileDialog* dialog) {
            openedIn = dialog->directory().absolutePath();
            dialog->reject();
        });
        QVERIFY(!dialogs.chooseFile().has_value());
        QCOMPARE(openedIn, pathOf(folder.path()));
    }

    void messageBoxHasOneButtonNoIconAndBlocksTheWindow() {
        // FakeDialogs only serves the window's constructor. The message box under test comes from
        // the separate QtUserDialogs below.
        juanzhi::test::FakeDialogs unused;
        juanzhi::ui::MainWindow window(unused);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // 按钮1 is the object name of the window's close button, clicked later while the box is
        // open.
        auto* closeButton = window.findChild<QPushButton*>(QStringLiteral("按钮1"));

        QtUserDialogs dialogs;
        QMessageBox* shown = nullptr;
        QString title, text;
        // Every value starts opposite to what is expected (Critical, the window as owner,
        // NonModal), so a lambda that never ran cannot pass.
        QMessageBox::Icon icon = QMessageBox::Critical;
        QList<QAbstractButton*> buttons;
        int width = 0;
        bool textWhole = false;
        QString okCaption;
        QWidget* owner = &window;
        Qt::WindowModality modality = Qt::NonModal;
        bool windowStayed = false;
        whenOpen<QMessageBox>([&](QMessageBox* box) {
            shown = box;
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = box->buttons();
            width = box->width();
            // value(0) gives null on an empty list instead of asserting, so a box without buttons
            // yields an empty caption and fails the comparison rather than crashing.
            okCaption =
                box->buttons().value(0) != nullptr ? box->buttons().first()->text() : QString();
            // qt_msgbox_label is the name Qt gives a message box's text label. The text counts as
            // whole when the label is at least as wide as its size hint.
            const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            textWhole = label != nullptr && label->width() >= label->sizeHint().width();
            owner = box->parentWidget();
            modality = box->windowModality();
            // When JUANZHI_SCREENSHOTS names a folder, a picture of the box is saved there;
            // otherwise nothing is written.
            if (const QString folder = qEnvironmentVariable("JUANZHI_SCREENSHOTS");
                !folder.isEmpty()) {
                box->grab().save(folder + QStringLiteral("/message.png"));
            }
            // A click on the window's close button, as the window system delivers it.
            QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                              closeButton->mapTo(&window, closeButton->rect().center()));
            // The box is application modal, so the click on the close button is blocked and the
            // window must still be shown.
            windowStayed = window.isVisible();
            // Clicking the single button closes the box and lets showMessage return.
            QTest::mouseClick(box->buttons().first(), Qt::LeftButton);
        });
        dialogs.showMessage(QStringLiteral("请先导入文件！"), QStringLiteral("警告"));

        QVERIFY(shown != nullptr);
        QCOMPARE(title, QStringLiteral("警告"));
        QCOMPARE(text, QStringLiteral("请先导入文件！"));
        QCOMPARE(icon, QMessageBox::NoIcon);
        QCOMPARE(buttons.size(), 1);
        QCOMPARE(okCaption, QStringLiteral("确定"));
        // Wide enough for the title beside the title bar's buttons, and the text.
        QVERIFY2(width >= 280, qPrintable(QString::number(width)));
        QVERIFY(textWhole);
        // No owner, yet application modal: the box blocks the main window without being its child.
        QCOMPARE(owner, nullptr);
        QCOMPARE(modality, Qt::ApplicationModal);
        QVERIFY(windowStayed);
        // Once showMessage has returned, no modal window is left open.
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(window.isVisible());
    }

    // A job's finish can open the folder its files went to, in the system's
    // file manager.
    void aFinishMessageOpensTheFolderOfTheNewFiles() {
        UrlOpener opener;
        // file: URLs go to opener.open instead of the system's file manager. The handler is unset
        // after the call so that later tests are unaffected.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "open");
        QtUserDialogs dialogs;
        QStringList captions;
        whenOpen<QMessageBox>([&](QMessageBox* box) {
            // Captions are collected in a first pass, before any click, since the click that opens
            // the folder also closes the box.
            for (QAbstractButton* button : box->buttons()) {
                captions << button->text();
            }
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == QStringLiteral("打开文件夹")) {
                    QTest::mouseClick(button, Qt::LeftButton);
                }
            }
        });
        const QString folder = QDir::tempPath();
        dialogs.showMessageWithFolder(QStringLiteral("已将 2 个文件合并为 合集.txt。"),
                                      QStringLiteral("完成"), folder);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        // Sorted because the order of a QMessageBox's buttons follows the platform's button
        // layout.
        captions.sort();
        QCOMPARE(captions, (QStringList{QStringLiteral("打开文件夹"), QStringLiteral("确定")}));
        // The folder is opened exactly once, as a local file URL.
        QCOMPARE(opener.opened, QList<QUrl>{QUrl::fromLocalFile(folder)});
    }

    // A question whose matter has gone by closes itself, as 取消 would.
    void aDismissedQuestionClosesAsCancelled() {
        QtUserDialogs dialogs;
        bool asked = false;
        // dismissQuestion runs from inside the question's own event loop, as any caller would
        // while the question is open.
        whenOpen<QMessageBox>([&](QMessageBox*) {
            asked = true;
            dialogs.dismissQuestion();
        });
        // A dismissed question makes confirm return false, the same answer as 取消.
        QVERIFY(!dialogs.confirm(QStringLiteral("还有书正在处理。要停止并关闭吗？"),
                                 QStringLiteral("正在处理")));
        QVERIFY(asked);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        dialogs.dismissQuestion();  // none open: nothing happens
    }
};

// QTEST_MAIN creates the QApplication that the dialogs and whenOpen need. It then runs the private
// slots as tests, starting with initTestCase.
QTEST_MAIN(QtUserDialogsTest)
#include "qt_user_dialogs_test.moc"
