#include "ui/dropped_files.h"

#include <QCollator>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

namespace juanzhi::ui {

namespace {

bool textFileName(const QFileInfo& file) {
    return file.suffix().compare(QStringLiteral("txt"), Qt::CaseInsensitive) == 0;
}

// As the file dialog's "*.txt" offers them; a link to a book counts as the
// book, a folder never does, however it is named. A Windows shortcut
// (.lnk) is a file of its own that only points to the book, so the book's
// own path is taken. Nothing when the URL names no book.
QString bookPath(const QFileInfo& dropped) {
    QFileInfo file = dropped;
    if (file.isShortcut()) {
        file = QFileInfo(file.symLinkTarget());
    }
    return file.isFile() && textFileName(file) ? file.filePath() : QString();
}

// The books in a folder and in the folders inside it. Links to folders are
// not followed, so no link can lead the walk round in a circle. Hidden
// files and folders are left out, as a file manager shows none of them:
// macOS leaves a "._" file of no text beside each book it copies.
QStringList booksInFolder(const QString& folder, const std::atomic<bool>& stop) {
    QStringList books;
    const QDir root(folder);
    QDirIterator walk(folder, QDir::Files | QDir::System, QDirIterator::Subdirectories);
    while (walk.hasNext() && !stop.load(std::memory_order_relaxed)) {
        walk.next();
        const QString inside = root.relativeFilePath(walk.filePath());
        if (inside.startsWith(QLatin1Char('.')) || inside.contains(QStringLiteral("/."))) {
            continue;
        }
        if (const QString book = bookPath(walk.fileInfo()); !book.isEmpty()) {
            books << book;
        }
    }
    return books;
}

// Names in the order a file manager shows them: runs of digits compared as
// numbers (第2部 before 第10部), the text between them as the user's
// language sorts it.
class NaturalOrder {
  public:
    NaturalOrder() { collator_.setCaseSensitivity(Qt::CaseInsensitive); }

    bool operator()(const QString& a, const QString& b) const {
        qsizetype i = 0;
        qsizetype j = 0;
        while (i < a.size() && j < b.size()) {
            const bool digits = a[i].isDigit();
            const qsizetype fromA = i;
            const qsizetype fromB = j;
            while (i < a.size() && a[i].isDigit() == digits) {
                ++i;
            }
            while (j < b.size() && b[j].isDigit() == digits) {
                ++j;
            }
            QStringView x = QStringView(a).mid(fromA, i - fromA);
            QStringView y = QStringView(b).mid(fromB, j - fromB);
            if (digits && !y.empty() && y.front().isDigit()) {
                // Without leading zeros, the longer number is the larger.
                while (x.size() > 1 && x.front() == u'0') {
                    x = x.mid(1);
                }
                while (y.size() > 1 && y.front() == u'0') {
                    y = y.mid(1);
                }
                if (x.size() != y.size()) {
                    return x.size() < y.size();
                }
            }
            if (const int order = collator_.compare(x, y); order != 0) {
                return order < 0;
            }
        }
        if (i < a.size() || j < b.size()) {
            return i >= a.size();  // the one that ended first
        }
        return a < b;  // the same but for case or zeros: any fixed order
    }

  private:
    QCollator collator_;
};

}  // namespace

DroppedFiles sortDropped(const QList<QUrl>& urls) {
    const std::atomic<bool> never{false};
    return sortDropped(urls, never);
}

DroppedFiles sortDropped(const QList<QUrl>& urls, const std::atomic<bool>& stop) {
    DroppedFiles dropped;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) {
            ++dropped.ignored;
            continue;
        }
        const QFileInfo file(url.toLocalFile());
        QStringList found;
        if (file.isDir() && !file.isSymLink()) {
            found = booksInFolder(file.filePath(), stop);
        } else if (const QString book = bookPath(file); !book.isEmpty()) {
            found << book;
        }
        if (found.isEmpty()) {
            ++dropped.ignored;
        }
        dropped.books << found;
    }
    // A file manager hands over a drop in an order of its own.
    std::stable_sort(dropped.books.begin(), dropped.books.end(), NaturalOrder());
    return dropped;
}

}  // namespace juanzhi::ui
