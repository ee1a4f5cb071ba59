// The five pages run to their end as a user runs them: books are
// imported through the (scripted) dialogs, the real action buttons are
// clicked, and the labels, rows, files and messages are read back.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>

#include <filesystem>
#include <memory>

#include "books/failure.h"
#include "books/heading_rule.h"
#include "encoding/code_page.h"
#include "support/encoded.h"
#include "support/gbk.h"
#include "support/temp_folder.h"
#include "ui/chapter_preview.h"
#include "ui/failure_report.h"
#include "ui/fake_dialogs.h"
#include "ui/look.h"
#include "ui/main_window.h"
#include "ui/page_button.h"
#include "ui/page_tabs.h"
#include "ui/screen_text.h"
#include "ui/transparent_label.h"
#include "ui/window_driver.h"
#include "ui/work_list.h"

using juanzhi::ByteText;
using juanzhi::test::clickButton;
using juanzhi::test::FakeDialogs;
using juanzhi::test::findControl;
using juanzhi::test::gbkBytes;
using juanzhi::test::readAll;
using juanzhi::test::TempFolder;
using juanzhi::ui::MainWindow;
using juanzhi::ui::TransparentLabel;

namespace {

// Waits until the chapter preview shows a plan: it reads the book beside
// the window.
bool planShown(const juanzhi::ui::ChapterPreview& preview) {
    const auto* summary = preview.findChild<QLabel*>(QStringLiteral("摘要"));
    return summary != nullptr && QTest::qWaitFor([summary] {
               return summary->text() != juanzhi::ui::ChapterPreview::planningText();
           });
}

const QColor Violet = juanzhi::ui::fromColorRef(0xE03058);
const QColor Red = juanzhi::ui::fromColorRef(0x0000FF);

QString qtPath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

}  // namespace

class PageActionsTest : public QObject {
    Q_OBJECT

  private:
    FakeDialogs dialogs_;
    std::unique_ptr<TempFolder> books_;
    std::unique_ptr<TempFolder> output_;
    std::unique_ptr<MainWindow> window_;

    TransparentLabel* label(const char* name) const {
        return findControl<TransparentLabel>(*window_, name);
    }
    // Clicks a button and waits for the batch it may have started.
    void click(const char* name) const {
        clickButton(*window_, name);
        QVERIFY(QTest::qWaitFor([this] { return !window_->batchRunning(); }, 120'000));
    }
    // The one message a finished batch shows.
    QString finishText() const {
        return dialogs_.messages.empty() ? QString() : dialogs_.messages.back().text;
    }
    void showPage(juanzhi::ui::Page page) const {
        QTabBar* bar = findControl<juanzhi::ui::PageTabs>(*window_, "高级选择夹1")->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(static_cast<int>(page)).center());
    }
    void showSplitPage() const { showPage(juanzhi::ui::Page::SplitPage); }
    // Imports the books through the page's import button.
    void import(const char* importButton, const QStringList& books) {
        dialogs_.filesAnswers.push_back(books);
        click(importButton);
    }
    void type(const char* box, const QString& text) const {
        findControl<QPlainTextEdit>(*window_, box)->setPlainText(text);
    }
    QString book(std::string_view name, std::string_view utf8Text) const {
        return qtPath(books_->write(name, gbkBytes(utf8Text)));
    }
    QStringList shownFullPaths() const {
        QStringList paths;
        const auto& list = window_->workList();
        for (int index = 0; index < list.itemCount(); ++index) {
            paths.append(juanzhi::ui::shownText(
                list.itemText(index, juanzhi::ui::WorkList::FullPathColumn)));
        }
        return paths;
    }
    QStringList messageTitles() const {
        QStringList titles;
        for (const auto& message : dialogs_.messages) {
            titles.append(message.title);
        }
        return titles;
    }

  private slots:
    void init() {
        dialogs_ = FakeDialogs();
        books_ = std::make_unique<TempFolder>();
        output_ = std::make_unique<TempFolder>();
        window_ = std::make_unique<MainWindow>(dialogs_,
                                               *juanzhi::utf8ToCodePage(output_->path().string()));
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    void cleanup() {
        window_.reset();
        books_.reset();
        output_.reset();
    }

    void missingInputIsReportedAndChangesNothing() {
        click("超级按钮2");
        showSplitPage();
        click("超级按钮13");
        dialogs_.fileAnswers.push_back(book("a.txt", "书名\r\n"));
        click("超级按钮12");
        findControl<QLineEdit>(*window_, "编辑框5")->clear();
        click("超级按钮13");

        QCOMPARE(dialogs_.messages.size(), 3u);
        QCOMPARE(dialogs_.messages[0].text, QStringLiteral("请先导入文件！"));
        QCOMPARE(dialogs_.messages[0].title, QStringLiteral("警告"));
        QCOMPARE(dialogs_.messages[1].text, QStringLiteral("请导入txt格式文件"));
        QCOMPARE(dialogs_.messages[1].title, QStringLiteral("错误"));
        QCOMPARE(dialogs_.messages[2].text, QStringLiteral("请输入文件名！"));
        QCOMPARE(dialogs_.messages[2].title, QStringLiteral("错误"));
        QCOMPARE(label("透明标签1")->text(), QStringLiteral("未导入"));
        QCOMPARE(label("透明标签19")->text(), QStringLiteral("成功导入"));
        QCOMPARE(label("透明标签19")->textColour(), Violet);
        QCOMPARE(window_->workList().itemCount(), 1);
        QVERIFY(std::filesystem::is_empty(output_->path()));
    }

    void renameShowsTheNewPathsAndEndsDone() {
        const QStringList chosen = {book("a.txt", "《书名》作者：某人\r\n正文"),
                                    book("b.txt", "[第二本]/作者\r\n")};
        dialogs_.filesAnswers.push_back(chosen);
        click("超级按钮1");
        click("超级按钮2");

        QCOMPARE(shownFullPaths(), (QStringList{qtPath(books_->file("书名.txt")),
                                                qtPath(books_->file("第二本.txt"))}));
        QVERIFY(std::filesystem::exists(books_->file("书名.txt")));
        QCOMPARE(label("透明标签1")->text(), QStringLiteral("完成"));
        QCOMPARE(label("透明标签1")->textColour(), Red);
        QCOMPARE(label("透明标签3")->text(), QStringLiteral("2"));
        QCOMPARE(messageTitles(), QStringList{QStringLiteral("完成")});
        QCOMPARE(finishText(), QStringLiteral("已改名 2 个文件。"));

        click("超级按钮2");  // again: each book onto its own name
        QCOMPARE(shownFullPaths().size(), 2);
        QCOMPARE(finishText(), QStringLiteral("已改名 0 个文件。\n2 个文件的名字已是书名，未变。"));
    }

    void booksThatWereNotRenamedKeepTheirRowsAndAreListedAfterDone() {
        const QString first = book("first.txt", "《同名》\r\n甲本正文");
        const QString untitled = book("untitled.txt", "\r\n正文");
        const QString second = book("second.txt", "《同名》\r\n乙本正文");
        dialogs_.filesAnswers.push_back({first, untitled, second});
        click("超级按钮1");
        QString stateWhenListed;
        dialogs_.whileOpen = [&] { stateWhenListed = label("透明标签1")->text(); };
        click("超级按钮2");

        QCOMPARE(shownFullPaths(),
                 (QStringList{qtPath(books_->file("同名.txt")), untitled, second}));
        QCOMPARE(messageTitles(), QStringList{QStringLiteral("错误")});
        const QString& report = dialogs_.messages[0].text;
        QVERIFY2(report.contains(QStringLiteral("second.txt：已有同名文件")), qPrintable(report));
        QVERIFY2(report.contains(QStringLiteral("untitled.txt：第一行中找不到书名")),
                 qPrintable(report));
        QVERIFY(!report.contains(QStringLiteral("first.txt")));
        QCOMPARE(stateWhenListed, QStringLiteral("有错误"));
    }

    void splitWritesNumberedPiecesAndEmptiesTheList() {
        showSplitPage();
        const std::string chapter(80, 'x');
        dialogs_.fileAnswers.push_back(
            book("book.txt", "第一章\r\n" + chapter + "\r\n第二章\r\n" + chapter));
        click("超级按钮12");
        QCOMPARE(findControl<QLineEdit>(*window_, "编辑框5")->text(), QStringLiteral("第一章"));
        // A first line that reads as the text names no pieces: the book's
        // file name does, and the preview says so.
        dialogs_.fileAnswers.push_back(
            book("prose.txt", "　　天色已晚，少年入山。\r\n第一章\r\n" + chapter));
        click("超级按钮12");
        QCOMPARE(findControl<QLineEdit>(*window_, "编辑框5")->text(), QStringLiteral("prose"));
        click("章节预览按钮");
        {
            auto* preview = window_->findChild<juanzhi::ui::ChapterPreview*>();
            QVERIFY(preview != nullptr && preview->isVisible());
            QVERIFY(planShown(*preview));
            const QString summary = findControl<QLabel>(*preview, "摘要")->text();
            QVERIFY2(summary.startsWith(QStringLiteral("第一行没有书名，文件按书的文件名命名。")) &&
                         summary.contains(QStringLiteral("prose_1.txt")),
                     qPrintable(summary));
            preview->reject();
            delete preview;
        }
        dialogs_.fileAnswers.push_back(
            book("book.txt", "第一章\r\n" + chapter + "\r\n第二章\r\n" + chapter));
        click("超级按钮12");
        findControl<QLineEdit>(*window_, "编辑框5")->setText(QStringLiteral("书名"));
        QTest::mouseClick(findControl<QRadioButton>(*window_, "单选框2"), Qt::LeftButton);
        click("超级按钮13");

        QCOMPARE(readAll(output_->file("1_书名.txt")), gbkBytes("第一章\r\n" + chapter + "\r\n"));
        QCOMPARE(readAll(output_->file("2_书名.txt")), gbkBytes("第二章\r\n" + chapter));
        QCOMPARE(label("透明标签19")->text(), QStringLiteral("完成"));
        QCOMPARE(label("透明标签19")->textColour(), Red);
        QCOMPARE(window_->workList().itemCount(), 0);
        QCOMPARE(findControl<QLineEdit>(*window_, "编辑框5")->text(), QStringLiteral("书名"));
        QCOMPARE(messageTitles(), QStringList{QStringLiteral("完成")});
        // Where the pieces went, with a button that opens it.
        const QString folder = QDir::toNativeSeparators(qtPath(output_->path()));
        QCOMPARE(
            finishText(),
            QStringLiteral("已分割为 2 个文件：1_书名.txt 至 2_书名.txt。\n文件在：") + folder);
        QCOMPARE(dialogs_.folders, std::vector<QString>{folder});
    }

    // Splitting again: files of the pieces' names are replaced only once the
    // user agrees, and an earlier split's pieces beyond the new ones are
    // named and removed if the user says so.
    void splittingAgainAsksBeforeReplacingAndOffersToRemoveOlderPieces() {
        showSplitPage();
        const std::string chapter = "\r\n　　天色已晚，少年入山。山中有一老人，名叫白石。\r\n";
        output_->write("雪中行_1.txt", "older first piece");
        output_->write("雪中行_3.txt", "an earlier split's third piece");
        const QString path =
            book("book.txt", "《雪中行》\r\n第一章 出发" + chapter + "第二章 山中" + chapter);
        const auto split = [&] {
            dialogs_.fileAnswers.push_back(path);
            click("超级按钮12");
            click("超级按钮13");
            QVERIFY(QTest::qWaitFor([this] { return !window_->batchRunning(); }));
            QTest::qWait(0);  // the run again, once this one's end is handled
            QVERIFY(QTest::qWaitFor([this] { return !window_->batchRunning(); }));
        };

        split();  // the question goes unanswered: 取消
        QCOMPARE(dialogs_.questions.size(), std::size_t{1});
        QVERIFY2(dialogs_.questions[0].text.startsWith(QStringLiteral("1 个同名的文件已存在")),
                 qPrintable(dialogs_.questions[0].text));
        QCOMPARE(readAll(output_->file("雪中行_1.txt")), std::string("older first piece"));
        QVERIFY(!std::filesystem::exists(output_->file("雪中行_2.txt")));
        QCOMPARE(label("透明标签19")->text(), QStringLiteral("成功导入"));

        dialogs_.confirmAnswers = {true, true};  // replace; then remove the older piece
        split();
        QCOMPARE(dialogs_.questions.size(), std::size_t{3});
        QVERIFY2(dialogs_.questions[2].text.contains(QStringLiteral("雪中行_3.txt")),
                 qPrintable(dialogs_.questions[2].text));
        QCOMPARE(readAll(output_->file("雪中行_2.txt")), gbkBytes("第二章 山中" + chapter));
        QVERIFY(!std::filesystem::exists(output_->file("雪中行_3.txt")));
        QVERIFY2(finishText().contains(QStringLiteral("已删除先前分割留下的 1 个文件")),
                 qPrintable(finishText()));
        QCOMPARE(label("透明标签19")->text(), QStringLiteral("完成"));
    }

    // Seven-digit line numbers show whole, whatever the rule; the headings
    // take the room left.
    // The book is read beside the window: the preview opens at once and
    // says so, and a choice made meanwhile is planned once that is done.
    void thePreviewPlansBesideTheWindow() {
        book("long.txt", "《长夜》\r\n" + std::string(2'000'000, '\n') +
                             "第一章 开始\r\n正文\r\n第二回 结束\r\n正文\r\n");
        juanzhi::ui::ChapterPreview preview(books_->codePagePath("long.txt"), std::nullopt,
                                            output_->codePagePath(""), juanzhi::test::gbk("长夜"),
                                            juanzhi::Numbering::Suffix, {}, nullptr);
        QCOMPARE(findControl<QLabel>(preview, "摘要")->text(),
                 juanzhi::ui::ChapterPreview::planningText());
        auto* rule = findControl<QComboBox>(preview, "规则");
        rule->setCurrentIndex(
            rule->findData(static_cast<int>(juanzhi::HeadingRule::Kind::Chapters)));
        QVERIFY(planShown(preview));
        QCOMPARE(preview.plan().rule, juanzhi::HeadingRule::Kind::Chapters);
        QCOMPARE(preview.plan().chapterCount, 2);
    }

    // The preview makes the split's own checks: a piece that would be the
    // book itself is refused there, before 分割 would refuse it.
    void thePreviewRefusesWhatTheSplitWould() {
        book("长夜_1.txt", "第一章 开始\r\n正文\r\n第二章 结束\r\n正文\r\n");
        juanzhi::ui::ChapterPreview preview(books_->codePagePath("长夜_1.txt"), std::nullopt,
                                            books_->codePagePath(""), juanzhi::test::gbk("长夜"),
                                            juanzhi::Numbering::Suffix, {}, nullptr);
        QVERIFY(planShown(preview));
        const QString summary = findControl<QLabel>(preview, "摘要")->text();
        QVERIFY2(summary.startsWith(QStringLiteral("分割出的文件会覆盖原书，未分割")),
                 qPrintable(summary));
    }

    void thePreviewNeverCutsALineNumber() {
        showSplitPage();
        const std::string text = "《长夜》\r\n" + std::string(2'000'000, '\n') +
                                 "第一章 开始\r\n正文\r\n第二回 结束\r\n正文\r\n";
        dialogs_.fileAnswers.push_back(book("long.txt", text));
        click("超级按钮12");
        click("章节预览按钮");
        auto* preview = window_->findChild<juanzhi::ui::ChapterPreview*>();
        QVERIFY(preview != nullptr);
        auto* chapters = findControl<QTableWidget>(*preview, "章节");
        auto* rule = findControl<QComboBox>(*preview, "规则");
        const QFontMetrics metrics = chapters->fontMetrics();
        int headingWidth = -1;
        for (const auto kind :
             {juanzhi::HeadingRule::Kind::Specified, juanzhi::HeadingRule::Kind::Chapters}) {
            rule->setCurrentIndex(rule->findData(static_cast<int>(kind)));
            QVERIFY(planShown(*preview));
            QVERIFY(chapters->rowCount() >= 1);
            QCOMPARE(chapters->item(0, 1)->text(), QStringLiteral("2000002"));
            for (int column = 0; column < 3; ++column) {
                for (int row = 0; row < chapters->rowCount(); ++row) {
                    QVERIFY(chapters->columnWidth(column) >
                            metrics.horizontalAdvance(chapters->item(row, column)->text()));
                }
            }
            // The heading column keeps its width when the rule changes.
            QVERIFY(headingWidth == -1 || chapters->columnWidth(3) == headingWidth);
            headingWidth = chapters->columnWidth(3);
        }
        preview->reject();
    }

    // The chapters of a classic novel, which the specified rule misses: the
    // preview shows them once the rule is chosen, and 分割 then cuts there.
    void thePreviewChoosesTheRuleTheSplitCutsBy() {
        showSplitPage();
        const std::string body = "\r\n　　天色已晚，少年入山。山中有一老人，名叫白石。\r\n";
        const std::string text = "《西游》\r\n第一回　灵根育孕源流出" + body +
                                 "第二回　悟彻菩提真妙理" + body + "第四回　官封弼马心何足" + body;
        dialogs_.fileAnswers.push_back(book("book.txt", text));
        click("超级按钮12");
        click("章节预览按钮");
        auto* preview = window_->findChild<juanzhi::ui::ChapterPreview*>();
        QVERIFY(preview != nullptr && preview->isVisible());
        QVERIFY(planShown(*preview));
        auto* chapters = findControl<QTableWidget>(*preview, "章节");
        QCOMPARE(chapters->rowCount(), 0);  // 第…章/节 finds none
        auto* summary = findControl<QLabel>(*preview, "摘要");
        QVERIFY2(summary->text().startsWith(QStringLiteral("没有找到章节：整本书将写成 1 个文件")),
                 qPrintable(summary->text()));
        QVERIFY(!findControl<QPlainTextEdit>(*preview, "提醒")
                     ->toPlainText()
                     .contains(QStringLiteral("编号连贯")));

        // A pattern of the reader's own: empty, or one that does not compile,
        // is an error that 确定 cannot keep; typed, it takes effect once
        // typing pauses.
        auto* rule = findControl<QComboBox>(*preview, "规则");
        auto* accept = preview->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        rule->setCurrentIndex(rule->findData(-2));
        QVERIFY(planShown(*preview));
        QVERIFY(summary->text().contains(QStringLiteral("正则表达式是空的")));
        QVERIFY(!accept->isEnabled());
        auto* pattern = findControl<QLineEdit>(*preview, "正则");
        // Typed key by key, as an input method gives Chinese characters.
        const auto typeInto = [](QLineEdit* field, const QString& text) {
            for (const QChar character : text) {
                QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier,
                              QString(character));
                QApplication::sendEvent(field, &key);
            }
        };
        typeInto(pattern, QStringLiteral("第(一"));
        QVERIFY(QTest::qWaitFor(
            [summary] { return summary->text().contains(QStringLiteral("在第 3 个字符后")); }));
        QVERIFY(!accept->isEnabled());
        typeInto(pattern, QStringLiteral("|二)回"));
        QVERIFY(QTest::qWaitFor([chapters] { return chapters->rowCount() == 2; }));
        QVERIFY(accept->isEnabled());
        if (const QString folder = qEnvironmentVariable("JUANZHI_SCREENSHOTS"); !folder.isEmpty()) {
            QVERIFY(preview->grab().save(folder + QStringLiteral("/chapter-preview.png")));
        }
        // Without a group the headings have no numbers: nothing is said
        // of their order.
        pattern->selectAll();
        typeInto(pattern, QStringLiteral("^第.回"));
        auto* notes = findControl<QPlainTextEdit>(*preview, "提醒");
        QVERIFY(QTest::qWaitFor([chapters, notes] {
            return chapters->rowCount() == 3 &&
                   notes->toPlainText().contains(QStringLiteral("标题没有编号"));
        }));

        rule->setCurrentIndex(
            rule->findData(static_cast<int>(juanzhi::HeadingRule::Kind::Chapters)));
        QVERIFY(planShown(*preview));
        QCOMPARE(chapters->rowCount(), 3);
        QCOMPARE(chapters->item(2, 3)->text(), QStringLiteral("第四回　官封弼马心何足"));
        QVERIFY(findControl<QLabel>(*preview, "摘要")
                    ->text()
                    .startsWith(QStringLiteral(
                        "找到 3 个章节，将写出 3 个文件：西游_1.txt 至 西游_3.txt")));
        QVERIFY(findControl<QPlainTextEdit>(*preview, "提醒")
                    ->toPlainText()
                    .contains(QStringLiteral("第 2 章之后是第 4 章")));
        // The automatic choice says which rule it kept, and why.
        rule->setCurrentIndex(rule->findData(-1));
        QVERIFY(planShown(*preview));
        QCOMPARE(chapters->rowCount(), 3);
        QVERIFY(summary->text().contains(QStringLiteral("自动选择：选了“章节回”")));
        if (const QString folder = qEnvironmentVariable("JUANZHI_SCREENSHOTS"); !folder.isEmpty()) {
            QTest::qWait(300);
            QVERIFY(preview->grab().save(folder + QStringLiteral("/chapter-preview-auto.png")));
        }
        rule->setCurrentIndex(
            rule->findData(static_cast<int>(juanzhi::HeadingRule::Kind::Chapters)));
        QVERIFY(planShown(*preview));
        preview->accept();

        click("超级按钮13");
        QCOMPARE(readAll(output_->file("西游_3.txt")), gbkBytes("第四回　官封弼马心何足" + body));
        QVERIFY(!std::filesystem::exists(output_->file("西游_4.txt")));
    }

    // A UTF-8 book with its mark: its title read as UTF-8, its pieces in
    // UTF-8, each with the mark so that a reader opens it right.
    void aUtf8BookIsSplitInItsOwnEncoding() {
        showSplitPage();
        const std::string mark = "\xEF\xBB\xBF";
        const std::string chapter = "　　天色已晚，少年入山。山中有一老人，名叫白石。";
        const std::string text =
            "《雪中行》作者：某人\r\n" + chapter + "\r\n第二章 山中\r\n" + chapter;
        dialogs_.fileAnswers.push_back(qtPath(books_->write("utf8.txt", mark + text)));
        click("超级按钮12");
        QCOMPARE(findControl<QLineEdit>(*window_, "编辑框5")->text(), QStringLiteral("雪中行"));
        click("超级按钮13");

        QCOMPARE(readAll(output_->file("雪中行_1.txt")),
                 mark + "《雪中行》作者：某人\r\n" + chapter + "\r\n");
        QCOMPARE(readAll(output_->file("雪中行_2.txt")), mark + "第二章 山中\r\n" + chapter);
        QCOMPARE(messageTitles(), QStringList{QStringLiteral("完成")});
    }

    void aBookGoneSinceItsImportIsListedAndMakesNoPiece() {
        showSplitPage();
        const QString gone = book("gone.txt", "雪中行\r\n");
        dialogs_.fileAnswers.push_back(gone);
        click("超级按钮12");
        QVERIFY(std::filesystem::remove(books_->file("gone.txt")));
        click("超级按钮13");

        // The book stays listed, to be cut once it is back.
        QCOMPARE(label("透明标签19")->text(), QStringLiteral("有错误"));
        QCOMPARE(shownFullPaths(), QStringList{gone});
        QCOMPARE(messageTitles(), QStringList{QStringLiteral("错误")});
        QVERIFY(dialogs_.messages[0].text.contains(QStringLiteral("gone.txt：文件不存在")));
        QVERIFY(std::filesystem::is_empty(output_->path()));
    }

    void missingBooksOrNameAreReportedAndChangeNothing() {
        using juanzhi::ui::Page;
        showPage(Page::MergePage);
        click("超级按钮7");
        import("超级按钮4", {book("a.txt", "甲本正文")});
        click("超级按钮7");  // the name box is empty
        QCOMPARE(label("透明标签5")->text(), QStringLiteral("成功导入"));
        QCOMPARE(label("透明标签7")->text(), QStringLiteral("1"));
        showPage(Page::ReplacePage);
        click("超级按钮11");
        showPage(Page::InsertPage);
        click("超级按钮9");

        QCOMPARE(dialogs_.messages.size(), 4u);
        QCOMPARE(dialogs_.messages[0].text, QStringLiteral("请导入txt格式文件"));
        QCOMPARE(dialogs_.messages[1].text, QStringLiteral("请为合并后的文件命名！"));
        QCOMPARE(dialogs_.messages[2].text, QStringLiteral("请导入txt格式文件"));
        QCOMPARE(dialogs_.messages[3].text, QStringLiteral("请导入txt格式文件"));
        QCOMPARE(messageTitles(), QStringList(4, QStringLiteral("错误")));
        QCOMPARE(label("透明标签14")->text(), QStringLiteral("未导入"));
        QCOMPARE(label("透明标签9")->text(), QStringLiteral("未导入"));
        QVERIFY(std::filesystem::is_empty(output_->path()));
        QCOMPARE(readAll(books_->file("a.txt")), gbkBytes("甲本正文"));
    }

    void mergeJoinsTheBooksInListOrderIntoTheOutputFolder() {
        showPage(juanzhi::ui::Page::MergePage);
        import("超级按钮4", {book("a.txt", "甲本正文\r\n"), book("b.txt", "乙本正文")});
        window_->workList().selectIndex(1);
        click("超级按钮5");  // 上 移
        findControl<QLineEdit>(*window_, "编辑框1")->setText(QStringLiteral("合集"));
        click("超级按钮7");

        QCOMPARE(readAll(output_->file("合集.txt")), gbkBytes("乙本正文\r\n甲本正文\r\n\r\n"));
        QCOMPARE(label("透明标签5")->text(), QStringLiteral("完成"));
        QCOMPARE(label("透明标签5")->textColour(), Red);
        QCOMPARE(label("透明标签7")->text(), QStringLiteral("0"));
        QCOMPARE(window_->workList().itemCount(), 0);
        QCOMPARE(findControl<QLineEdit>(*window_, "编辑框1")->text(), QStringLiteral("合集"));
        QCOMPARE(messageTitles(), QStringList{QStringLiteral("完成")});
        const QString folder = QDir::toNativeSeparators(qtPath(output_->path()));
        QCOMPARE(finishText(), QStringLiteral("已将 2 个文件合并为 合集.txt。\n文件在：") + folder);
        QCOMPARE(dialogs_.folders, std::vector<QString>{folder});
    }

    // An older file under the merged book's name is replaced only when the
    // user says so; a name typed with ".txt" gets no second one.
    void mergeAsksBeforeReplacingAnOlderFile() {
        showPage(juanzhi::ui::Page::MergePage);
        output_->write("合集.txt", "older");
        findControl<QLineEdit>(*window_, "编辑框1")->setText(QStringLiteral("合集.txt"));
        import("超级按钮4", {book("a.txt", "甲本正文")});
        click("超级按钮7");  // not confirmed: nothing happens

        QCOMPARE(dialogs_.questions.size(), std::size_t{1});
        QVERIFY(dialogs_.questions[0].text.contains(QStringLiteral("合集.txt 已存在")));
        QCOMPARE(readAll(output_->file("合集.txt")), std::string("older"));
        QCOMPARE(window_->workList().itemCount(), 1);

        dialogs_.confirmAnswers.push_back(true);
        click("超级按钮7");
        QCOMPARE(readAll(output_->file("合集.txt")), gbkBytes("甲本正文\r\n"));
        QVERIFY(!std::filesystem::exists(output_->file("合集.txt.txt")));
    }

    void mergeListsTheBooksItCouldNotRead() {
        showPage(juanzhi::ui::Page::MergePage);
        import("超级按钮4", {book("a.txt", "甲本正文"), book("gone.txt", "乙本正文")});
        std::filesystem::remove(books_->file("gone.txt"));
        findControl<QLineEdit>(*window_, "编辑框1")->setText(QStringLiteral("合集"));
        click("超级按钮7");

        QVERIFY(!std::filesystem::exists(output_->file("合集.txt")));
        QCOMPARE(messageTitles(), QStringList{QStringLiteral("错误")});
        QVERIFY(dialogs_.messages[0].text.contains(QStringLiteral("gone.txt：文件不存在")));
        // Nothing was written: every book stays for the next try.
        QCOMPARE(label("透明标签5")->text(), QStringLiteral("有错误"));
        QCOMPARE(window_->workList().itemCount(), 2);
        QCOMPARE(label("透明标签7")->text(), QStringLiteral("2"));
    }

    void replaceCountsEachHandledBookAsItGoes() {
        showPage(juanzhi::ui::Page::ReplacePage);
        const QStringList listed = {book("1.txt", "第一章\r\n正文"), book("2.txt", "正文"),
                                    book("gone.txt", "第二章"), book("3.txt", "章\r\n正文")};
        import("超级按钮10", listed);
        std::filesystem::remove(books_->file("gone.txt"));
        QCOMPARE(label("透明标签16")->text(), QStringLiteral("0"));
        type("编辑框3",
             QStringLiteral("章\n正文"));  // lines typed in the box end in CR LF in books
        type("编辑框4", QStringLiteral("回"));

        QStringList painted;
        TransparentLabel* counter = label("透明标签16");
        struct PaintWatch : QObject {
            QStringList* seen;
            TransparentLabel* label;
            PaintWatch(QStringList* s, TransparentLabel* l) : seen(s), label(l) {}
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::Paint &&
                    (seen->isEmpty() || seen->last() != label->text())) {
                    seen->append(label->text());
                }
                return false;
            }
        } watch(&painted, counter);
        counter->installEventFilter(&watch);
        click("超级按钮11");
        counter->removeEventFilter(&watch);

        // Painted at most once a frame while books are handled, always
        // climbing, and last on the exact count.
        QVERIFY(!painted.isEmpty());
        for (qsizetype i = 1; i < painted.size(); ++i) {
            QVERIFY(painted[i].toInt() > painted[i - 1].toInt());
        }
        QCOMPARE(painted.last(), QStringLiteral("3"));
        QCOMPARE(readAll(books_->file("1.txt")), gbkBytes("第一回"));
        QCOMPARE(readAll(books_->file("2.txt")), gbkBytes("正文"));
        QCOMPARE(readAll(books_->file("3.txt")), gbkBytes("回"));
        // The book that failed stays listed; those done leave.
        QCOMPARE(label("透明标签14")->text(), QStringLiteral("有错误"));
        QCOMPARE(label("透明标签14")->textColour(), Red);
        QCOMPARE(label("透明标签16")->text(), QStringLiteral("3"));
        QCOMPARE(shownFullPaths(), QStringList{listed[2]});
        QCOMPARE(findControl<QPlainTextEdit>(*window_, "编辑框4")->toPlainText(),
                 QStringLiteral("回"));
        QCOMPARE(messageTitles(), QStringList{QStringLiteral("错误")});
        QVERIFY(dialogs_.messages[0].text.contains(QStringLiteral("gone.txt：文件不存在")));
        QVERIFY2(finishText().startsWith(QStringLiteral(
                     "已在 2 个文件中替换 2 处。\n以下 1 个文件中没有找到被替换文本：\n")),
                 qPrintable(finishText()));
        QVERIFY(finishText().contains(QStringLiteral("2.txt\n\n以下 1 个文件未能处理")));
    }

    // A book whose bytes read as well in two encodings is left alone with
    // both named; once the reader names its encoding on its row, the job
    // goes ahead.
    void anUnsureEncodingIsNamedAndTheRowsEncodingSettlesIt() {
        showPage(juanzhi::ui::Page::ReplacePage);
        const QString unsure = book("a.txt", "籌筆驛");
        import("超级按钮10", {unsure, book("b.txt", "　　他拿起筆，在紙上寫下了自己的名字。")});
        type("编辑框3", QStringLiteral("筆"));
        type("编辑框4", QStringLiteral("笔"));
        click("超级按钮11");

        QCOMPARE(readAll(books_->file("a.txt")), gbkBytes("籌筆驛"));
        QCOMPARE(readAll(books_->file("b.txt")),
                 gbkBytes("　　他拿起笔，在紙上寫下了自己的名字。"));
        QCOMPARE(messageTitles(), QStringList{QStringLiteral("错误")});
        QVERIFY2(finishText().contains(QStringLiteral(
                     "a.txt：编码不确定（像 Big5，也可能是 GBK），未改动；请指明编码")),
                 qPrintable(finishText()));

        import("超级按钮10", {unsure});
        window_->workList().setItemEncoding(0, juanzhi::Encoding{juanzhi::Charset::Gbk, false});
        click("超级按钮11");
        QCOMPARE(readAll(books_->file("a.txt")), gbkBytes("籌笔驛"));
    }

    // Enough books that a batch is still running when the test looks at
    // the window: each holds 正文 once.
    QStringList manyBooks(int count) const {
        QStringList listed;
        for (int number = 1; number <= count; ++number) {
            listed << book(std::to_string(number) + ".txt", "正文");
        }
        return listed;
    }
    // How many of the books the replace of 正文 by 本文 changed; fails the
    // test on a book that is neither wholly old nor wholly new.
    int replacedBooks(int count) const {
        int replaced = 0;
        for (int number = 1; number <= count; ++number) {
            const std::string text = readAll(books_->file(std::to_string(number) + ".txt"));
            if (text == gbkBytes("本文")) {
                ++replaced;
            } else if (text != gbkBytes("正文")) {
                qWarning("book %d is damaged", number);
                return -1;
            }
        }
        return replaced;
    }
    void startReplacingManyBooks(int count) {
        showPage(juanzhi::ui::Page::ReplacePage);
        import("超级按钮10", manyBooks(count));
        type("编辑框3", QStringLiteral("正文"));
        type("编辑框4", QStringLiteral("本文"));
        clickButton(*window_, "超级按钮11");  // not waited for
    }

    // While a batch runs the window answers: the counter climbs, and the
    // action button stops the batch at a book boundary. Nothing else takes
    // work meanwhile.
    void aRunningBatchShowsItsProgressAndStopsWhenAsked() {
        constexpr int Books = 3000;
        startReplacingManyBooks(Books);
        QVERIFY(window_->batchRunning());
        auto* button = findControl<juanzhi::ui::PageButton>(*window_, "超级按钮11");
        QCOMPARE(button->text(), QStringLiteral("停 止"));
        QVERIFY(button->toolTip().startsWith(QStringLiteral("在下一本书之前停下")));
        QVERIFY(button->isEnabled());
        QVERIFY(!findControl<QPushButton>(*window_, "超级按钮10")->isEnabled());
        QVERIFY(!findControl<QPlainTextEdit>(*window_, "编辑框3")->isEnabled());
        QVERIFY(!window_->workList().isEnabled());
        QVERIFY(
            !findControl<juanzhi::ui::PageTabs>(*window_, "高级选择夹1")->tabBar()->isEnabled());
        // The counter is painted by the window's own event loop, while the
        // batch goes on (the first book may take a while on a loaded machine).
        QVERIFY(QTest::qWaitFor([this] { return label("透明标签16")->text() != "0"; }, 30000));
        QVERIFY(window_->batchRunning());

        click("超级按钮11");

        QCOMPARE(button->text(), QStringLiteral("替 换"));
        QCOMPARE(button->toolTip(), QStringLiteral("在列表中的每本书里替换文字"));
        QVERIFY(window_->workList().isEnabled());
        QVERIFY(findControl<juanzhi::ui::PageTabs>(*window_, "高级选择夹1")->tabBar()->isEnabled());
        const int replaced = replacedBooks(Books);
        QVERIFY(replaced > 0 && replaced < Books);
        QCOMPARE(label("透明标签16")->text(), QString::number(replaced));
        QCOMPARE(messageTitles(), QStringList{QStringLiteral("已停止")});
        QVERIFY2(
            finishText().startsWith(QStringLiteral("已停止：已处理 %1 个文件，未处理 %2 个文件。\n")
                                        .arg(replaced)
                                        .arg(Books - replaced)),
            qPrintable(finishText()));
        // The books not reached stay listed, for a run on exactly them.
        QCOMPARE(label("透明标签14")->text(), QStringLiteral("已停止"));
        QCOMPARE(window_->workList().itemCount(), Books - replaced);
    }

    // Closing asks first; once the user agrees, the batch stops at its
    // next book and the window closes when the books in hand are written.
    void closingDuringABatchAsksAndWaitsForTheBooksInHand() {
        constexpr int Books = 3000;
        startReplacingManyBooks(Books);
        QVERIFY(!window_->close());  // the question is not answered: it goes on
        QCOMPARE(dialogs_.questions.size(), std::size_t{1});
        QCOMPARE(dialogs_.questions[0].title, QStringLiteral("正在处理"));
        QVERIFY(window_->isVisible());
        QVERIFY(window_->batchRunning());

        dialogs_.confirmAnswers.push_back(true);
        window_->close();
        QVERIFY(QTest::qWaitFor([this] { return !window_->batchRunning(); }, 120'000));
        QVERIFY(QTest::qWaitFor([this] { return !window_->isVisible(); }));
        QVERIFY(dialogs_.messages.empty());
        const int replaced = replacedBooks(Books);
        QVERIFY(replaced >= 0 && replaced < Books);
    }

    // The batch may end while the question is still open: the question goes
    // away by itself, no stale question stays over the batch's report, and
    // the window stays until the user closes it again.
    void aCloseQuestionGoesAwayWhenTheBatchEnds() {
        startReplacingManyBooks(500);
        dialogs_.whileOpen = [this] {
            if (dialogs_.messages.empty()) {  // the question, not the report
                QVERIFY(QTest::qWaitFor([this] { return !window_->batchRunning(); }, 120'000));
            }
        };
        dialogs_.confirmAnswers.push_back(true);
        window_->close();
        dialogs_.whileOpen = nullptr;
        QCOMPARE(dialogs_.dismissedQuestions, 1);
        QVERIFY(window_->isVisible());
        QCOMPARE(messageTitles(), QStringList{QStringLiteral("完成")});
        QCOMPARE(label("透明标签14")->text(), QStringLiteral("完成"));
        QVERIFY(window_->close());
    }

    // With no place ticked nothing goes in, and the message says so.
    void anInsertWithNoPlaceTickedSaysNothingWasInserted() {
        showPage(juanzhi::ui::Page::InsertPage);
        import("超级按钮8", {book("a.txt", "标题\r\n正文")});
        QTest::mouseClick(findControl<QCheckBox>(*window_, "选择框2"), Qt::LeftButton);
        type("编辑框2", QStringLiteral("本书来自网络"));
        click("超级按钮9");
        QCOMPARE(readAll(books_->file("a.txt")), gbkBytes("标题\r\n正文"));
        QCOMPARE(finishText(), QStringLiteral("没有插入任何内容。"));
    }

    void insertAddsTheContentAndKeepsOnlyTheBooksThatFailed() {
        showPage(juanzhi::ui::Page::InsertPage);
        const QString gone = book("gone.txt", "");
        import("超级按钮8", {book("a.txt", "标题\r\n正文\r\n"), gone});
        std::filesystem::remove(books_->file("gone.txt"));
        QCOMPARE(label("透明标签11")->text(), QStringLiteral("2"));
        QTest::mouseClick(findControl<QCheckBox>(*window_, "选择框1"), Qt::LeftButton);
        type("编辑框2", QStringLiteral("本书来自网络"));
        QString stateWhenListed;
        dialogs_.whileOpen = [&] { stateWhenListed = label("透明标签9")->text(); };
        click("超级按钮9");

        QCOMPARE(readAll(books_->file("a.txt")),
                 gbkBytes("标题\r\n本书来自网络\r\n正文\r\n\r\n本书来自网络\r\n"));
        QCOMPARE(label("透明标签9")->text(), QStringLiteral("有错误"));
        QCOMPARE(label("透明标签9")->textColour(), Red);
        QCOMPARE(label("透明标签11")->text(), QStringLiteral("1"));
        QCOMPARE(shownFullPaths(), QStringList{gone});
        QVERIFY(findControl<QCheckBox>(*window_, "选择框1")->isChecked());
        QCOMPARE(messageTitles(), QStringList{QStringLiteral("错误")});
        QVERIFY(dialogs_.messages[0].text.contains(QStringLiteral("gone.txt：文件不存在")));
        QCOMPARE(stateWhenListed, QStringLiteral("有错误"));
    }

    // A book whose bytes cannot tell its encoding: the user names it from
    // its row's menu, the row shows it, and the job writes in it.
    void aBooksEncodingNamedFromItsRowIsWhatTheJobUses() {
        showPage(juanzhi::ui::Page::InsertPage);
        const std::string utf16 = juanzhi::testing::encoded(juanzhi::Charset::Utf16Le, "雪中行");
        import("超级按钮8", {qtPath(books_->write("短.txt", utf16))});
        auto& list = window_->workList();
        std::unique_ptr<QMenu> menu(list.encodingMenu(0));
        // Headed in words every style shows, not a section Windows draws as a line.
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("这本书的编码"));
        QVERIFY(!menu->actions().first()->isEnabled());
        QAction* automatic = nullptr;
        QAction* utf16Le = nullptr;
        for (QAction* action : menu->actions()) {
            automatic = action->text() == QStringLiteral("自动") ? action : automatic;
            utf16Le = action->text() == QStringLiteral("UTF-16LE") ? action : utf16Le;
        }
        QVERIFY(automatic && utf16Le);
        QVERIFY(automatic->isChecked());
        utf16Le->trigger();
        QVERIFY(list.item(0, juanzhi::ui::WorkList::ShownPathColumn)
                    ->text()
                    .endsWith(QStringLiteral("短.txt [UTF-16LE]")));
        QVERIFY(list.bookTip(0).endsWith(QStringLiteral("编码：UTF-16LE（指定）")));

        type("编辑框2", QStringLiteral("完"));
        click("超级按钮9");

        QCOMPARE(readAll(books_->file("短.txt")),
                 juanzhi::testing::encoded(juanzhi::Charset::Utf16Le, "雪中行\r\n完\r\n"));
        QCOMPARE(finishText(), QStringLiteral("已在 1 个文件中插入文本。"));
    }

    // A name the bytes say is wrong is taken, and the row says so.
    void aNamedEncodingTheBytesContradictIsMarkedOnItsRow() {
        showPage(juanzhi::ui::Page::InsertPage);
        import("超级按钮8",
               {qtPath(books_->write(
                   "u.txt", juanzhi::testing::encoded(juanzhi::Charset::Utf8,
                                                      "雪中行\r\n　　天色已晚，少年入山。\r\n")))});
        auto& list = window_->workList();
        const auto pick = [&list](const QString& label) {
            std::unique_ptr<QMenu> menu(list.encodingMenu(0));
            for (QAction* action : menu->actions()) {
                if (action->text() == label) {
                    action->trigger();
                }
            }
        };
        const auto shown = [&list] {
            return list.item(0, juanzhi::ui::WorkList::ShownPathColumn)->text();
        };
        pick(QStringLiteral("GBK"));
        QVERIFY2(shown().endsWith(QStringLiteral("u.txt [GBK？]")), qPrintable(shown()));
        QVERIFY(list.bookTip(0).endsWith(QStringLiteral("指定为 GBK，但它像 UTF-8")));
        pick(QStringLiteral("UTF-8"));
        QVERIFY2(shown().endsWith(QStringLiteral("u.txt [UTF-8]")), qPrintable(shown()));
        pick(QStringLiteral("自动"));
        QVERIFY(shown().endsWith(QStringLiteral("u.txt")));

        // A replace that finds nothing in a book named in another encoding
        // than its own says why it may have found nothing.
        showPage(juanzhi::ui::Page::ReplacePage);
        import(
            "超级按钮10",
            {qtPath(books_->write(
                "g.txt", juanzhi::testing::encoded(
                             juanzhi::Charset::Gbk,
                             "雪中行\r\n　　天色已晚，少年入山。山中有一老人，名叫白石。\r\n")))});
        pick(QStringLiteral("Big5"));
        type("编辑框3", QStringLiteral("入山"));
        type("编辑框4", QStringLiteral("下山"));
        click("超级按钮11");
        QVERIFY2(finishText().contains(QStringLiteral("g.txt（指定为 Big5，但它像 GBK）")),
                 qPrintable(finishText()));
    }

    void longFailureListsNameTheFirstBooksAndCountTheRest() {
        std::vector<juanzhi::Failure> failures;
        for (int book = 1; book <= juanzhi::ui::ListedFailures + 5; ++book) {
            failures.push_back(
                {ByteText("/books/" + std::to_string(book) + ".txt"), juanzhi::Problem::NotFound});
        }
        const QStringList lines = juanzhi::ui::failureReportText(failures).split('\n');
        QCOMPARE(lines.first(), QStringLiteral("以下 %1 个文件未能处理：").arg(failures.size()));
        QVERIFY(lines.contains(
            QStringLiteral("/books/%1.txt：文件不存在").arg(juanzhi::ui::ListedFailures)));
        QVERIFY(!lines.contains(
            QStringLiteral("/books/%1.txt：文件不存在").arg(juanzhi::ui::ListedFailures + 1)));
        QCOMPARE(lines.last(), QStringLiteral("……另有 5 个文件"));
    }
};

QTEST_MAIN(PageActionsTest)
#include "page_actions_test.moc"
