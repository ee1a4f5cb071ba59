// Times the window with 20,000 books: their import into the work list,
// then a switch to another page (which empties the list), each until the
// window has painted. Given `--cli PATH`, also a replace in 20,000 listed
// books against juanzhi-cli doing the same replace in a copy of them, the
// two in turns, and the longest time the window's event loop went without
// a turn while the replace ran. Prints one line per run, in milliseconds.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <utility>

#include "ui/fake_dialogs.h"
#include "ui/main_window.h"
#include "ui/page_tabs.h"
#include "ui/window_driver.h"

namespace {

using juanzhi::test::FakeDialogs;
using juanzhi::test::findControl;

constexpr int Books = 20000;
constexpr int Runs = 5;

QStringList makeBooks(const QString& folder) {
    QStringList books;
    for (int number = 1; number <= Books; ++number) {
        const QString path = QStringLiteral("%1/下载的书%2.txt").arg(folder).arg(number);
        std::ofstream(path.toStdString()) << "title\r\n";
        books.append(path);
    }
    return books;
}

// 正文 in GBK: one line of each book holds it once.
constexpr char Searched[] = "\xD5\xFD\xCE\xC4";

// Books of about 2 KB, each holding the searched text once, in a new
// folder of `folder` named `name`.
QStringList makeTextBooks(const QString& folder, const QString& name) {
    QDir(folder).mkpath(name);
    const std::string filler(40, 'x');
    QStringList books;
    for (int number = 1; number <= Books; ++number) {
        const QString path = QStringLiteral("%1/%2/%3.txt").arg(folder, name).arg(number);
        std::ofstream book(path.toStdString(), std::ios::binary);
        for (int line = 0; line < 48; ++line) {
            book << filler << (line == 24 ? Searched : "") << "\r\n";
        }
        books.append(path);
    }
    return books;
}

// Milliseconds from `action` until the window has painted what it did.
template <typename Action>
double timed(QWidget& window, Action action) {
    QElapsedTimer timer;
    timer.start();
    action();
    window.repaint();
    QApplication::processEvents();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

}  // namespace

// Runs `action`, then the window's event loop until its batch has ended.
// Gives the milliseconds until then, and the longest the loop went
// without a turn.
template <typename Action>
std::pair<double, double> timedBatch(juanzhi::ui::MainWindow& window, Action action) {
    QElapsedTimer timer;
    timer.start();
    action();
    qint64 longestPause = 0;
    qint64 lastTurn = timer.nsecsElapsed();
    while (window.batchRunning()) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        const qint64 now = timer.nsecsElapsed();
        longestPause = std::max(longestPause, now - lastTurn);
        lastTurn = now;
    }
    window.repaint();
    QApplication::processEvents();
    return {static_cast<double>(timer.nsecsElapsed()) / 1e6,
            static_cast<double>(longestPause) / 1e6};
}

// The window's replace in 20,000 listed books against juanzhi-cli's in a
// copy of them, each run on books of its own.
int timeReplace(const QString& cli, const QString& folder) {
    std::printf("run  window_replace_ms  cli_replace_ms  counter_paint_ms  longest_pause_ms\n");
    for (int run = 1; run <= Runs; ++run) {
        const QStringList windowBooks = makeTextBooks(folder, QStringLiteral("w%1").arg(run));
        const QStringList cliBooks = makeTextBooks(folder, QStringLiteral("c%1").arg(run));
        FakeDialogs dialogs;
        juanzhi::ui::MainWindow window(dialogs, juanzhi::ByteText(folder.toStdString()));
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) {
            return 1;
        }
        QTabBar* bar = findControl<juanzhi::ui::PageTabs>(window, "高级选择夹1")->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(3).center());
        dialogs.filesAnswers.push_back(windowBooks);
        juanzhi::test::clickButton(window, "超级按钮10");
        findControl<QPlainTextEdit>(window, "编辑框3")->setPlainText(QStringLiteral("正文"));
        findControl<QPlainTextEdit>(window, "编辑框4")->setPlainText(QStringLiteral("本文"));
        double longestPause = 0;
        const auto inWindow = [&] {
            const auto [took, pause] =
                timedBatch(window, [&] { juanzhi::test::clickButton(window, "超级按钮11"); });
            longestPause = pause;
            return took;
        };
        const auto inCli = [&] {
            QElapsedTimer timer;
            timer.start();
            QProcess process;
            process.setStandardOutputFile(QProcess::nullDevice());
            process.start(cli,
                          QStringList{"replace", "--search", "正文", "--with", "本文"} + cliBooks);
            process.waitForFinished(-1);
            return static_cast<double>(timer.nsecsElapsed()) / 1e6;
        };
        // In turns, so that neither always goes first.
        double windowTime = 0;
        double cliTime = 0;
        if (run % 2 == 1) {
            windowTime = inWindow();
            cliTime = inCli();
        } else {
            cliTime = inCli();
            windowTime = inWindow();
        }
        // What one painting of the counter costs, as the replace paints it
        // (at most once a frame).
        auto* counter = findControl<QLabel>(window, "透明标签16");
        constexpr int Paints = 50;
        QElapsedTimer painting;
        painting.start();
        for (int paint = 0; paint < Paints; ++paint) {
            counter->setText(QString::number(paint * 37));
            counter->repaint();
        }
        const double paintTime = static_cast<double>(painting.nsecsElapsed()) / 1e6 / Paints;
        std::printf("%3d  %17.1f  %14.1f  %16.2f  %16.1f\n", run, windowTime, cliTime, paintTime,
                    longestPause);
    }
    return 0;
}

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QTemporaryDir folder;
    const QStringList arguments = QApplication::arguments();
    if (const auto at = arguments.indexOf(QStringLiteral("--cli"));
        at >= 0 && at + 1 < arguments.size()) {
        return timeReplace(arguments[at + 1], folder.path());
    }
    const QStringList books = makeBooks(folder.path());

    std::printf("run  import_ms  switch_ms\n");
    for (int run = 1; run <= Runs; ++run) {
        FakeDialogs dialogs;
        juanzhi::ui::MainWindow window(dialogs, juanzhi::ByteText(folder.path().toStdString()));
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) {
            return 1;
        }
        dialogs.filesAnswers.push_back(books);
        const double import =
            timed(window, [&] { juanzhi::test::clickButton(window, "超级按钮1"); });
        QTabBar* bar = findControl<juanzhi::ui::PageTabs>(window, "高级选择夹1")->tabBar();
        const double pageSwitch = timed(
            window, [&] { QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center()); });
        std::printf("%3d  %9.1f  %9.1f\n", run, import, pageSwitch);
    }
    return 0;
}
