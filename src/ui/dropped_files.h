#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>

#include <atomic>

namespace juanzhi::ui {

// What was dropped on the work list, sorted the way an import takes it:
// the books (existing .txt files, and those in dropped folders and the
// folders inside them, in natural order: 第2部 before 第10部) and how many
// other things (folders without books, other files, links to nowhere,
// remote addresses) came.
struct DroppedFiles {
    QStringList books;
    int ignored = 0;
};

// A walk through a large tree may take long: it gives up, with what it has
// found so far, once `stop` is set (from another thread).
DroppedFiles sortDropped(const QList<QUrl>& urls, const std::atomic<bool>& stop);
DroppedFiles sortDropped(const QList<QUrl>& urls);

}  // namespace juanzhi::ui
