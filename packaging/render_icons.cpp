// Draws the program's icon at each size of the desktop's icon theme, so the
// installed icon is the one the window shows: FOLDER/NxN/apps/juanzhi.png.
// With --ico FILE it writes the same pictures as one Windows icon file
// instead, which the Windows build puts into the programs; with --check
// FILE it says whether that file still holds them.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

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

quint32 littleEndianAt(const QByteArray& in, qsizetype at, int bytes) {
    quint32 value = 0;
    for (int i = 0; i < bytes; ++i) {
        value |= static_cast<quint32>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    }
    return value;
}

// Whether the icon file holds the pictures the window draws. Antialiased
// edges may come out a level or two apart on another processor (Qt's
// drawing takes the fastest instructions it finds), so pixels are compared
// with that much play.
int checkIconFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "juanzhi-render-icons: cannot read %s\n", qPrintable(path));
        return 1;
    }
    const QByteArray in = file.readAll();
    const auto count = static_cast<qsizetype>(std::size(juanzhi::ui::IconSizes));
    if (in.size() < 6 + 16 * count || littleEndianAt(in, 4, 2) != count) {
        std::fprintf(stderr, "juanzhi-render-icons: %s holds other pictures\n", qPrintable(path));
        return 1;
    }
    for (qsizetype i = 0; i < count; ++i) {
        const int size = juanzhi::ui::IconSizes[i];
        const qsizetype entry = 6 + 16 * i;
        const auto length = static_cast<qsizetype>(littleEndianAt(in, entry + 8, 4));
        const auto offset = static_cast<qsizetype>(littleEndianAt(in, entry + 12, 4));
        const QImage stored =
            QImage::fromData(in.mid(offset, length), "PNG").convertToFormat(QImage::Format_ARGB32);
        const QImage wanted = drawn(size).toImage().convertToFormat(QImage::Format_ARGB32);
        bool same = offset + length <= in.size() && stored.size() == wanted.size();
        for (int y = 0; same && y < size; ++y) {
            const auto* const a = stored.constScanLine(y);
            const auto* const b = wanted.constScanLine(y);
            for (int x = 0; same && x < size * 4; ++x) {
                same = std::abs(int{a[x]} - int{b[x]}) <= 2;
            }
        }
        if (!same) {
            std::fprintf(stderr,
                         "juanzhi-render-icons: the %dx%d picture in %s is not the one drawn\n",
                         size, size, qPrintable(path));
            return 1;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    QGuiApplication application(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--ico") == 0) {
        return writeIconFile(QString::fromLocal8Bit(argv[2]));
    }
    if (argc == 3 && std::strcmp(argv[1], "--check") == 0) {
        return checkIconFile(QString::fromLocal8Bit(argv[2]));
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: juanzhi-render-icons FOLDER | --ico FILE | --check FILE\n");
        return 2;
    }
    return writeThemeFolders(QString::fromLocal8Bit(argv[1]));
}
