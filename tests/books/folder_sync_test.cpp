// A change whose folder cannot be synced is in place, but may not outlive a
// power cut: each job says so of every book it leaves in that doubt, with
// the system's reason, instead of reporting success.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "books/failure.h"
#include "books/insert.h"
#include "books/rename.h"
#include "books/replace.h"
#include "platform/platform_testing.h"
#include "support/gbk.h"
#include "support/temp_folder.h"

namespace juanzhi {
namespace {

using platform::FileError;
using test::gbk;
using test::gbkBytes;
using test::readAll;
using test::TempFolder;

#ifdef _WIN32
constexpr int InputOutputError = 23;  // ERROR_CRC
#else
constexpr int InputOutputError = EIO;
#endif

FileError folderSyncFails(platform::testing::Call call, std::size_t&) {
    return call == platform::testing::Call::SyncFolder
               ? FileError(FileError::Kind::Other, InputOutputError)
               : FileError::None;
}

struct Job {
    const char* name;
    // Runs over the books; gives the problems reported, in order.
    std::function<std::vector<Problem>(const std::vector<ByteText>&)> run;
    // A book's content after the job, from its first line; nothing where
    // the content stays.
    std::function<std::string(const std::string&)> changed;

    friend void PrintTo(const Job& job, std::ostream* out) { *out << job.name; }
};

std::vector<Problem> problemsOf(const std::vector<Failure>& failures) {
    std::vector<Problem> problems;
    for (const Failure& failure : failures) {
        problems.push_back(failure.problem);
    }
    return problems;
}

const Job Jobs[] = {
    {"replace",
     [](const std::vector<ByteText>& books) {
         return problemsOf(replaceInBooks(books, gbk("雪"), gbk("月")).failures);
     },
     [](const std::string& title) { return "月" + title.substr(3) + "\r\n"; }},
    {"insert",
     [](const std::vector<ByteText>& books) {
         return problemsOf(insertIntoBooks(books, {false, true}, gbk("完")));
     },
     [](const std::string& title) { return title + "\r\n\r\n完\r\n"; }},
    {"rename",
     [](const std::vector<ByteText>& books) {
         std::vector<Problem> problems;
         for (const BookOutcome& result : renameBooks(books)) {
             if (result.problem) {
                 problems.push_back(*result.problem);
             }
         }
         return problems;
     },
     nullptr},
};

class SystemCallFails : public ::testing::TestWithParam<Job> {
  protected:
    void TearDown() override { platform::testing::setFaultHook(nullptr); }
};

TEST_P(SystemCallFails, EachChangedBookIsReportedInDoubtWithTheSystemsWords) {
    const TempFolder folder;
    const std::vector<std::string> titles{"雪夜的故事", "雪夜的歌"};
    const std::vector<ByteText> books{folder.book("一.txt", gbkBytes(titles[0] + "\r\n")),
                                      folder.book("二.txt", gbkBytes(titles[1] + "\r\n"))};
    platform::testing::setFaultHook(folderSyncFails);
    const std::vector<Problem> problems = GetParam().run(books);
    platform::testing::setFaultHook(nullptr);

    ASSERT_EQ(problems, (std::vector<Problem>{Problem::NotDurable, Problem::NotDurable}));
    const std::string words = platform::systemWords(InputOutputError);
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(problemText(problems[0]),
              std::string(problemText(Problem::NotDurable)) + "（" + words + "）");
    if (GetParam().changed) {
        for (std::size_t i = 0; i < books.size(); ++i) {
            EXPECT_EQ(readAll(books[i]), gbkBytes(GetParam().changed(titles[i])));
        }
    }
}

FileError readsFail(platform::testing::Call call, std::size_t&) {
    return call == platform::testing::Call::Read
               ? FileError(FileError::Kind::Other, InputOutputError)
               : FileError::None;
}

// A disk that stops answering: each book is left as it was, and the reason
// says what the system said.
TEST_P(SystemCallFails, AFailedReadIsReportedWithTheSystemsWords) {
    const TempFolder folder;
    const std::string text = gbkBytes("雪夜的故事\r\n");
    const std::vector<ByteText> books{folder.book("一.txt", text)};
    platform::testing::setFaultHook(readsFail);
    const std::vector<Problem> problems = GetParam().run(books);
    platform::testing::setFaultHook(nullptr);

    ASSERT_EQ(problems, std::vector<Problem>{Problem::CannotRead});
    EXPECT_EQ(problemText(problems[0]), std::string(problemText(Problem::CannotRead)) + "（" +
                                            platform::systemWords(InputOutputError) + "）");
    EXPECT_EQ(readAll(books[0]), text);
}

INSTANTIATE_TEST_SUITE_P(Jobs, SystemCallFails, ::testing::ValuesIn(Jobs),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace juanzhi
