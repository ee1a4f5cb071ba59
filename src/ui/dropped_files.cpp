#include "ui/dropped_files.h"

#include <QFileInfo>

namespace juanzhi::ui {

namespace {

// As the file dialog's "*.txt" offers them; a link to a book counts as the
// book, a folder never does, however it is named. A Windows shortcut
// (.lnk) is a file of its own that only points to the book, so the book's
// own path is taken. Nothing when the URL names no book.
QString bookPath(const QUrl& url) {
    if (!url.isLocalFile()) {
        return {};
    }
    QFileInfo file(url.toLocalFile());
    if (file.isShortcut()) {
        file = QFileInfo(file.symLinkTarget());
    }
    const bool book =
        file.isFile() && file.suffix().compare(QStringLiteral("txt"), Qt::CaseInsensitive) == 0;
    return book ? file.filePath() : QString();
}

}  // namespace

DroppedFiles sortDropped(const QList<QUrl>& urls) {
    DroppedFiles dropped;
    for (const QUrl& url : urls) {
        if (const QString book = bookPath(url); !book.isEmpty()) {
            dropped.books << book;
        } else {
            ++dropped.ignored;
        }
    }
    return dropped;
}

}  // namespace juanzhi::ui
