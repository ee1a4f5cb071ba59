#include "ui/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <algorithm>

namespace juanzhi::ui {

bool loadQtChinese(QCoreApplication& application) {
    const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    auto* translator = new QTranslator(&application);
    // Beside the program where it was shipped so (Windows), else where Qt
    // keeps its own.
    const QStringList folders = {
        QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
        QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    const bool loaded = std::any_of(folders.begin(), folders.end(), [&](const QString& folder) {
        return translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), folder);
    });
    if (!loaded) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    // Dates and sizes in the file dialog follow the same language.
    QLocale::setDefault(chinese);
    return true;
}

}  // namespace juanzhi::ui
