#include "ui/output_folder.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryFile>

#include "core/text_file.h"
#include "ui/screen_text.h"

namespace juanzhi::ui {

bool folderIsWritable(const QString& folder) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        return false;
    }
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".juanzhi-XXXXXX")));
    return probe.open();
}

namespace {

bool isInside(const QString& folder, const QString& parent) {
    if (parent.isEmpty()) {
        return false;
    }
    const QString relative = QDir(parent).relativeFilePath(folder);
    return relative != QStringLiteral(".") && !relative.startsWith(QStringLiteral("..")) &&
           QDir::isRelativePath(relative);
}

}  // namespace

QString userProgramsFolder() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data.isEmpty() ? QString() : QDir(data).filePath(QStringLiteral("Programs"));
}

ByteText chooseOutputFolder(const ByteText& programFolder, const QString& documents,
                            const QString& userPrograms) {
    const QString program = shownText(programFolder);
    const bool portable = folderIsWritable(program) && !isInside(program, userPrograms);
    if (portable || documents.isEmpty()) {
        return programFolder;
    }
    // A documents folder the code page cannot name would open another folder.
    return chosenPath(QDir(documents).filePath(OwnFolderName)).value_or(programFolder);
}

QString outputFolderName(const ByteText& folder) {
    if (folder == programDirectory()) {
        return QStringLiteral("软件所在目录");
    }
    return QDir::toNativeSeparators(shownText(folder));
}

QString shortOutputFolderName(const ByteText& folder) {
    const QString name = outputFolderName(folder);
    const QString documents = QDir::toNativeSeparators(
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    if (documents.isEmpty() || !name.startsWith(documents + QDir::separator())) {
        return name;
    }
    return QStandardPaths::displayName(QStandardPaths::DocumentsLocation) +
           name.mid(documents.size());
}

bool makeFolder(const ByteText& folder) {
    return QDir().mkpath(shownText(folder));
}

}  // namespace juanzhi::ui
