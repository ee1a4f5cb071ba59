#include "ui/output_folder.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "platform/path.h"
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

// A folder someone else owns is not the user's to fill, though the user
// (root, say) may write there.
bool ownedByUser(const QString& folder) {
#ifdef Q_OS_WIN
    Q_UNUSED(folder);
    return true;  // Windows keeps installed programs apart by their folders
#else
    const QFileInfo info(folder);
    return !info.exists() || info.ownerId() == ::geteuid();
#endif
}

bool isInside(const QString& folder, const QString& parent) {
    if (parent.isEmpty()) {
        return false;
    }
    // Outside, the way up starts with "..", a whole name ("..书" is inside).
    const QString relative = QDir(parent).relativeFilePath(folder);
    return relative != QStringLiteral(".") && relative != QStringLiteral("..") &&
           !relative.startsWith(QStringLiteral("../")) && QDir::isRelativePath(relative);
}

}  // namespace

QStringList installFolders() {
    QStringList folders;
    // Set on Windows only; an empty name names no folder.
    for (const char* name : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432"}) {
        folders << qEnvironmentVariable(name);
    }
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty()) {
        folders << QDir(data).filePath(QStringLiteral("Programs"));
    }
#ifndef Q_OS_WIN
    // The system's own program folders: a program there was installed,
    // and one run by root could write into them.
    folders << QStringLiteral("/usr") << QStringLiteral("/opt") << QStringLiteral("/bin")
            << QStringLiteral("/sbin") << QStringLiteral("/snap");
#endif
    folders.removeAll(QString());
    return folders;
}

ByteText chooseOutputFolder(const ByteText& programFolder, const QString& documents,
                            const QStringList& installFolders) {
    const QString program = shownText(programFolder);
    const bool installed =
        std::any_of(installFolders.begin(), installFolders.end(),
                    [&program](const QString& folder) { return isInside(program, folder); });
    const bool portable = !installed && ownedByUser(program) && folderIsWritable(program);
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
