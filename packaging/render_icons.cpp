// Draws the program's icon at each size of the desktop's icon theme, so the
// installed icon is the one the window shows: FOLDER/NxN/apps/juanzhi.png.
// With --ico FILE it writes the same pictures as one Windows icon file
// instead, which the Windows build puts into the programs.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>

#include <cstdio>
#include <cstring>

#include "ui/look.h"

namespace {

QPixmap drawn(int size) {
    return juanzhi::ui::programIcon().pixmap(QSize(size, size));
}

int writeThemeFolders(const QString& root) {
    for (const int size : juanzhi::ui::IconSizes) {
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(root).arg(size);
        const QPixmap picture = drawn(size);
        if (!QDir().mkpath(folder) || picture.size() != QSize(size, size) ||
            !picture.save(folder + QStringLiteral("/juanzhi.png"))) {
            std::fprintf(stderr, "juanzhi-render-icons: cannot write the %dx%d icon\n", size, size);
            return 1;
        }
    }
    return 0;
}

void appendLittleEndian(QByteArray& out, quint32 value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// An icon file whose pictures are PNG streams, as Windows has read them
// since Vista: a header, one entry per picture, then the pictures.
int writeIconFile(const QString& path) {
    QList<QByteArray> pictures;
    for (const int size : juanzhi::ui::IconSizes) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!drawn(size).save(&buffer, "PNG")) {
            std::fprintf(stderr, "juanzhi-render-icons: cannot draw the %dx%d icon\n", size, size);
            return 1;
        }
        pictures.append(png);
    }
    QByteArray out;
    appendLittleEndian(out, 0, 2);  // reserved
    appendLittleEndian(out, 1, 2);  // an icon, not a cursor
    appendLittleEndian(out, static_cast<quint32>(pictures.size()), 2);
    quint32 offset = static_cast<quint32>(6 + 16 * pictures.size());
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        const int size = juanzhi::ui::IconSizes[i];
        appendLittleEndian(out, size >= 256 ? 0 : static_cast<quint32>(size), 1);  // 0 is 256
        appendLittleEndian(out, size >= 256 ? 0 : static_cast<quint32>(size), 1);
        appendLittleEndian(out, 0, 1);   // no palette
        appendLittleEndian(out, 0, 1);   // reserved
        appendLittleEndian(out, 1, 2);   // planes
        appendLittleEndian(out, 32, 2);  // bits per pixel
        appendLittleEndian(out, static_cast<quint32>(pictures[i].size()), 4);
        appendLittleEndian(out, offset, 4);
        offset += static_cast<quint32>(pictures[i].size());
    }
    for (const QByteArray& picture : pictures) {
        out.append(picture);
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size()) {
        std::fprintf(stderr, "juanzhi-render-icons: cannot write %s\n", qPrintable(path));
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    QGuiApplication application(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--ico") == 0) {
        return writeIconFile(QString::fromLocal8Bit(argv[2]));
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: juanzhi-render-icons FOLDER | --ico FILE\n");
        return 2;
    }
    return writeThemeFolders(QString::fromLocal8Bit(argv[1]));
}
