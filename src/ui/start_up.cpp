#include "ui/start_up.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTimer>

#include "platform/path.h"
#include "platform/platform.h"
#include "platform/platform_process.h"
#include "ui/look.h"
#include "ui/main_window.h"
#include "ui/output_folder.h"
#include "ui/qt_translation.h"
#include "ui/qt_user_dialogs.h"
#include "ui/screen_text.h"
#include "ui/window_description.h"

namespace juanzhi::ui {

namespace {

constexpr int DescriptionDelayMs = 1000;

}  // namespace

void setUpApplication() {
    loadQtChinese(*QApplication::instance());
    useSongFontEverywhere();
    QApplication::setWindowIcon(programIcon());
    // Lets a desktop find the menu entry and icon of the running window.
    QApplication::setDesktopFileName(QStringLiteral("juanzhi"));
}

int startUp(int argc, char* argv[]) {
    QApplication application(argc, argv);
    setUpApplication();
    const ByteText programFolder = programDirectory();
    // Books named on the command line are where the user started it, before
    // the program works from its own folder.
    const QString startedIn = QDir::currentPath();
    platform::setWorkingDirectory(programFolder);

    // An installed program's folder cannot be written: new books then go
    // to a folder of the user's own.
    const ByteText outputFolder = chooseOutputFolder(
        programFolder, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
        installFolders());
    QtUserDialogs dialogs(outputFolder == programFolder ? QString() : shownText(outputFolder));
    MainWindow window(dialogs, outputFolder);
    enableThemedLook(1);
    window.show();
    window.importGiven(QApplication::arguments().mid(1), startedIn);
    if (const QString file = windowDescriptionFile(); !file.isEmpty()) {
        // Once the window system has framed the window and the books named
        // have come in.
        const auto describe = [&window, file](const auto& again) -> void {
            if (window.importing()) {
                QTimer::singleShot(DescriptionDelayMs, &window, [again] { again(again); });
                return;
            }
            QFile out(file);
            const bool written = out.open(QIODevice::WriteOnly) &&
                                 out.write(describeWindow(window).toUtf8()) >= 0 && out.flush();
            QApplication::exit(written ? 0 : 1);
        };
        QTimer::singleShot(DescriptionDelayMs, &window, [describe] { describe(describe); });
    }
    return QApplication::exec();
}

}  // namespace juanzhi::ui
