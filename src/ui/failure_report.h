#pragma once

#include <QString>

#include <functional>
#include <vector>

#include "books/failure.h"

namespace juanzhi::ui {

class UserDialogs;

// How many books the report names before it only counts the rest, so the
// message box stays smaller than the screen.
inline constexpr int ListedFailures = 15;

// What to add after a book's line: why it may have come out so (an
// encoding the user named that its bytes contradict), or nothing.
using BookNote = std::function<QString(const ByteText&)>;

// One line per book: its path, shortened, and the reason in plain Chinese.
QString failureReportText(const std::vector<Failure>& failures, const BookNote& note = {});

// The books, one shortened path a line, the first ones only and then
// how many more.
QString bookListText(const std::vector<ByteText>& books, const BookNote& note = {});

// After a page action: one message box that says what it did, then lists
// the books it could not handle. Titled "完成" when every book was handled.
// `folder`: where the job's new files went, said and offered to open when
// it succeeded; none for jobs that change books in place.
void reportFinish(UserDialogs& dialogs, const QString& summary,
                  const std::vector<Failure>& failures, const QString& folder = {},
                  const BookNote& note = {});

}  // namespace juanzhi::ui
