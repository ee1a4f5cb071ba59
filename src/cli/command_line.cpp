/*
 * Runs the command-line tool: CLI11 parses the arguments into one shared Request, with the help
 * and the parser's complaints given in Chinese, then runCommandLine checks what was typed and
 * calls the chosen job's command function. Exactly one job is parsed per run, and the dispatch
 * relies on this. Before any job runs, the book names, and then any encoding names, are turned
 * into code-page bytes and Encoding values; a failure stops the run with UsageError and nothing is
 * touched. The split job is checked and returned from first. The typed-or-from-file texts of
 * replace and insert are settled after it, and insert is the case left when no other job was
 * parsed.
 */
#include "cli/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "books/chapters.h"
#include "books/typed_lines.h"
#include "cli/commands.h"
#include "cli/help_text.h"
#include "encoding/code_page.h"
#include "encoding/encoding.h"
#include "platform/platform.h"

namespace juanzhi::cli {

namespace {

constexpr std::string_view ProgramName = "juanzhi-cli";
constexpr std::string_view SeeHelp = "用法见 juanzhi-cli --help。";

// The help as a terminal shows it: Chinese takes two columns a character,
// so the parser's own padding (a column a byte) would leave the
// descriptions ragged and run long lines off the screen.
class HelpFormatter : public CLI::Formatter {
  public:
    // The column where descriptions start; it is set through column_width, so get_column_width
    // hands it to helpEntry for every option and subcommand.
    static constexpr std::size_t DescriptionColumn = 26;

    HelpFormatter() { column_width(DescriptionColumn); }

    // The left part is the option's names followed by its type and flags, as the base formatter
    // writes them; helpEntry lays it out beside the description.
    std::string make_option(const CLI::Option* option, bool positional) const override {
        return helpEntry(make_option_name(option, positional) + make_option_opts(option),
                         make_option_desc(option), get_column_width());
    }
    std::string make_subcommand(const CLI::App* command) const override {
        return helpEntry(command->get_display_name(true), command->get_description(),
                         get_column_width());
    }
};

// The program speaks Chinese, as the window does: its own words, its help
// and the parser's complaints alike.
void speakChinese(CLI::App& app) {
    // The new formatter must be in place before the labels are set, or they would go to the
    // formatter it replaces.
    app.formatter(std::make_shared<HelpFormatter>());
    const auto formatter = app.get_formatter();
    for (const auto& [key, label] : {std::pair{"Usage", "用法"},
                                     {"OPTIONS", "选项"},
                                     {"Options", "选项"},
                                     {"Positionals", "参数"},
                                     {"SUBCOMMAND", "命令"},
                                     {"SUBCOMMANDS", "命令"},
                                     {"Subcommands", "命令"},
                                     {"REQUIRED", "必需"},
                                     {"TEXT", "文字"}}) {
        formatter->label(key, label);
    }
    // Sets the group only for options added after this call, so this must run before any option is
    // defined, as runCommandLine does.
    app.option_defaults()->group("选项");
    app.set_help_flag("-h,--help", "显示这段说明");
}

// Every job is listed under 命令 in the help and answers -h and --help with the same Chinese text as
// the program itself.
CLI::App* command(CLI::App& app, std::string name, std::string description) {
    CLI::App* added = app.add_subcommand(std::move(name), std::move(description));
    added->group("命令");
    added->set_help_flag("-h,--help", "显示这段说明");
    return added;
}

// What the parser found wrong, in the program's words; the parser's own
// text is kept only for what it names (an option, an argument).
std::string parseErrorText(const CLI::Error& error) {
    // Reads the parser's English message by fixed phrases, tried in order, and keeps only the
    // names in it: a message such as "--output is required" yields "缺少 --output", and one
    // containing "not expected" keeps whatever follows its first ": ".
    const std::string what = error.what();
    const auto after = [&what](std::string_view marker) {
        const std::size_t at = what.find(marker);
        return at == std::string::npos ? std::string() : what.substr(at + marker.size());
    };
    const auto before = [&what](std::string_view marker) {
        const std::size_t at = what.find(marker);
        return at == std::string::npos ? std::string() : what.substr(0, at);
    };
    // A missing job is tested first, so its message never falls into the more general cases below.
    if (what.find("subcommand") != std::string::npos) {
        return "缺少命令（rename、merge、split、replace、insert、detect 或 convert）";
    }
    if (const std::string name = before(" is required"); !name.empty()) {
        return "缺少 " + name;
    }
    if (what.find("not expected") != std::string::npos) {
        return "多余的参数：" + after(": ");
    }
    // Requires a name before the first ":", so " missing" alone, without one, falls through to the
    // general message.
    if (what.find(" missing") != std::string::npos && !before(":").empty()) {
        return "缺少 " + before(":") + " 的值";
    }
    if (what.find("required but received") != std::string::npos) {
        return "参数的个数不对：" + before(":") + " 只能有一个";
    }
    // Anything not recognised keeps the parser's whole text in brackets, so no detail is lost.
    return "命令行有误（" + what + "）";
}

// Everything the command line can give, as typed.
struct Request {
    // Every job's options write into this one Request; only the fields of the job that was parsed
    // carry meaning.
    std::vector<std::string> books;
    std::string output;
    std::optional<std::string> name;
    std::string folder;
    bool prefix = false;
    std::optional<std::string> rule;
    std::optional<std::string> pattern;
    bool list = false;
    // Read here rather than by the parser, which takes "0x10" and "" too.
    std::optional<std::string> chapters;
    std::optional<std::string> kilobytes;
    bool pad = false;
    bool overwrite = false;
    bool removeOld = false;
    std::string search;
    std::string replacement;
    std::string content;
    bool secondLine = false;
    bool endOfFile = false;
    // Given or not: a name given empty is no name, and an error.
    std::optional<std::string> encoding;
    // The --from of every job that reads books.
    std::optional<std::string> from;
    // Texts too long for a command line, from files.
    std::string searchFile;
    std::string replacementFile;
    std::string contentFile;
};

// The most a text from a file may hold: far more than any text typed into
// a book, far less than would strain the memory.
constexpr std::size_t MaxTextFileBytes = std::size_t{64} << 20;

// A text from a file, for a text too long to type as an argument: UTF-8,
// without a mark at its start or the one line break an editor ends a file
// with; nothing when the file cannot be read, is a folder or a device, or
// is too large.
std::optional<std::string> textFromFile(const std::string& utf8Path) {
    // A name that is no UTF-8 (a Windows argument with a lone surrogate)
    // makes no path: it is a file that cannot be read, not a crash.
    std::filesystem::path path;
    try {
        path = std::filesystem::path(std::u8string(utf8Path.begin(), utf8Path.end()));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    std::error_code error;
    // Follows links. A fifo is allowed so that a pipe can stand in for the file, and a path that
    // does not exist gives an error and so nothing.
    const auto kind = std::filesystem::status(path, error).type();
    if (error ||
        (kind != std::filesystem::file_type::regular && kind != std::filesystem::file_type::fifo)) {
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::string text;
    try {
        // Reads in 64 KiB parts, because a fifo has no size to check beforehand. The condition
        // also takes the last, short read, where read fails but gcount is still above zero.
        std::string part(1 << 16, '\0');
        while (file.read(part.data(), static_cast<std::streamsize>(part.size())) ||
               file.gcount() > 0) {
            text.append(part.data(), static_cast<std::size_t>(file.gcount()));
            // Checked after each part, so reading stops at most one part past the limit.
            if (text.size() > MaxTextFileBytes) {
                return std::nullopt;
            }
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // End of file sets fail and eof, which are normal here; only bad means the read itself went
    // wrong.
    if (file.bad()) {
        return std::nullopt;
    }
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.erase(0, 3);
    }
    // Removes only one line break: "a\n\n" becomes "a\n", so a text that is meant to end in a
    // blank line keeps it.
    if (text.ends_with("\r\n")) {
        text.resize(text.size() - 2);
    } else if (text.ends_with('\n')) {
        text.pop_back();
    }
    return text;
}

// Turns what was typed into code-page bytes, or says what cannot be
// converted and gives nothing.
class Converter {
  public:
    // Holds the console by reference, so the console must outlive the Converter.
    explicit Converter(const Console& console) : console_(console) {}

    // Gives the bytes, or nothing after printing that `what` could not be converted; the caller
    // only returns UsageError.
    std::optional<ByteText> path(const std::string& typed, std::string_view what) {
        auto converted = utf8ToCodePage(typed);
        if (!converted) {
            refuse(what);
        }
        return converted;
    }

    // Also makes the text's line ends CR LF, as books have them, so a search of several lines can
    // match.
    std::optional<ByteText> text(const std::string& typed, std::string_view what) {
        const auto converted = path(typed, what);
        if (!converted) {
            return std::nullopt;
        }
        return bookLines(*converted);
    }

    // Stops at the first name that cannot be converted: if the third is bad, the message names "第
    // 3 个文件名", because converted then holds exactly the two names before it.
    std::optional<std::vector<ByteText>> books(const std::vector<std::string>& typed) {
        std::vector<ByteText> converted;
        converted.reserve(typed.size());
        for (const std::string& book : typed) {
            // Named by its place: its own bytes would garble the terminal.
            auto one = path(book, "第 " + std::to_string(converted.size() + 1) + " 个文件名");
            if (!one) {
                return std::nullopt;
            }
            converted.push_back(std::move(*one));
        }
        return converted;
    }

  private:
    void refuse(std::string_view what) {
        console_.err << ProgramName << ": " << what
                     << "不是有效的 UTF-8，无法用书的代码页表示；没有改动任何书\n";
    }

    const Console& console_;
};

// Prints the message and the pointer to the help, and returns UsageError so callers can return it
// directly.
int usageError(const Console& console, std::string_view message) {
    console.err << ProgramName << ": " << message << '\n' << SeeHelp << '\n';
    return UsageError;
}

// A count of chapters or kilobytes: decimal digits only, from 1 up to a
// billion (a piece of a terabyte).
constexpr std::int64_t LargestCount = 1'000'000'000;

// At most ten digits keeps stoll from overflowing. "0010" is read as 10, "0" is refused, and
// "9999999999" parses but is over the limit.
std::optional<std::int64_t> countOf(std::string_view text) {
    if (text.empty() || text.size() > 10 ||
        text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    const std::int64_t value = std::stoll(std::string(text));
    return value >= 1 && value <= LargestCount ? std::optional(value) : std::nullopt;
}

}  // namespace

// `arguments` includes the program's own name first, as argv does.
int runCommandLine(const std::vector<std::string>& arguments, const Console& console) {
    CLI::App app(
        "卷帙坊命令行：批量处理 txt 电子书。\n"
        "每本书按它自己的编码（GBK、GB18030、Big5、UTF-8 或 UTF-16）读写，\n"
        "输入的文字换成书的编码；书中没有改到的字节原样保留。\n"
        "文字和文件名以 UTF-8 输入。",
        std::string(ProgramName));
    speakChinese(app);
    app.set_version_flag("-V,--version", std::string(ProgramName) + " " + JUANZHI_VERSION,
                         "显示版本");
    // Exactly one job per run, which the chain of parsed() checks below depends on.
    app.require_subcommand(1);
    // Every parse error, from any job, is printed as the program's name, the Chinese text of
    // parseErrorText and the pointer to the help.
    app.failure_message([](const CLI::App*, const CLI::Error& error) {
        return std::string(ProgramName) + ": " + parseErrorText(error) + '\n' +
               std::string(SeeHelp) + '\n';
    });
    Request request;

    CLI::App* rename = command(app, "rename", "把每本书改名为其第一行中的书名，仍在原来的文件夹。");
    rename->add_option("FILE", request.books, "书")->type_name("文件")->required();

    CLI::App* merge = command(app, "merge", "按给出的顺序把多本书合并为一本。");
    merge->add_option("-o,--output", request.output, "合并成的书（已有则替换）")
        ->type_name("文件")
        ->required();
    merge
        ->add_option("--encoding", request.encoding,
                     "合并成的书的编码（默认为第一本书的编码）：" + std::string(encodingNames()))
        ->type_name("编码");
    merge->add_option("FILE", request.books, "书，按合并的顺序")->type_name("文件")->required();

    CLI::App* split =
        command(app, "split", "在章节标题（第…章、第…节）处把一本书分割为编号的文件。");
    split->add_flag("--prefix", request.prefix, "编号在前：1_书名.txt（默认为 书名_1.txt）");
    split->add_option("--name", request.name, "分割出的文件的名字（默认为书名）")
        ->type_name("名字");
    split->add_option("--out", request.folder, "分割出的文件所在的文件夹（默认为当前文件夹）")
        ->type_name("文件夹");
    split
        ->add_option("--rule", request.rule,
                     "找章节标题的规则：specified（第…章、第…节，默认）、chapters（第…章/回/节/"
                     "卷等，也认楔子、序章、尾声、番外等）、volumes（第…卷/部）、special"
                     "（楔子、序章、尾声等）、english（Chapter N）、numbered（1、 一、 1. "
                     "开头的行），或 auto（都试一遍，取编号最连贯的）")
        ->type_name("规则");
    split
        ->add_option("--pattern", request.pattern,
                     "自己的规则，代替 --rule：一个正则表达式（PCRE2），与每行相配；其第一组是"
                     "章节的编号")
        ->type_name("正则");
    split->add_flag("--list", request.list,
                    "只列出找到的章节、未取的像标题的行、编号的问题和将写出的文件，什么都不写");
    split->add_option("--chapters", request.chapters, "每个文件放几章（默认一章一个文件）")
        ->type_name("章数");
    split
        ->add_option("--size", request.kilobytes,
                     "代替 --chapters：每个文件大约多少 KB，在章节之间切开")
        ->type_name("KB");
    split->add_flag("--pad", request.pad, "编号前补零，使文件按顺序排列：书名_001.txt");
    split->add_flag("--overwrite", request.overwrite, "替换同名的已有文件（默认不分割并列出它们）");
    split->add_flag("--remove-old", request.removeOld,
                    "分割后删除先前分割留下、这次没有覆盖的文件（如 书名_5.txt 之后的）");
    // expected(1) admits a single book, which is why the split later takes books->front().
    split->add_option("FILE", request.books, "书")->type_name("文件")->required()->expected(1);

    CLI::App* replace = command(app, "replace", "在每本书中替换一段文字的所有出现。");
    // The Option pointers are kept so that count() can later tell a text given as empty from one
    // not given at all.
    CLI::Option* search = replace->add_option("--search", request.search, "要查找的文字");
    CLI::Option* searchFile =
        replace->add_option("--search-file", request.searchFile, "从文件（UTF-8）读取要查找的文字")
            ->type_name("文件");
    // Unlike --search, this may be empty: replacing with nothing deletes the text.
    CLI::Option* with =
        replace->add_option("--with", request.replacement, "替换成的文字（可以为空）");
    CLI::Option* withFile =
        replace
            ->add_option("--with-file", request.replacementFile, "从文件（UTF-8）读取替换成的文字")
            ->type_name("文件");
    replace->add_option("FILE", request.books, "书")->type_name("文件")->required();

    CLI::App* insert = command(app, "insert", "在每本书的第一行之后和／或末尾插入一行。");
    insert->add_flag("--second-line", request.secondLine, "作为第二行插入");
    insert->add_flag("--end", request.endOfFile, "插入在末尾（默认）");
    CLI::Option* text = insert->add_option("--text", request.content, "要插入的一行");
    CLI::Option* textFile =
        insert->add_option("--text-file", request.contentFile, "从文件（UTF-8）读取要插入的文字")
            ->type_name("文件");
    insert->add_option("FILE", request.books, "书")->type_name("文件")->required();

    CLI::App* detect = command(app, "detect", "显示每本书的编码，以及有多确定。");
    detect->add_option("FILE", request.books, "书")->type_name("文件")->required();

    CLI::App* convert =
        command(app, "convert", "把每本书改存为一种编码（无损才改存，已是该编码的书不动）。");
    // Required, so once the names are checked the encoding is always set when convert runs.
    convert->add_option("--to", request.encoding, "目标编码：" + std::string(encodingNames()))
        ->type_name("编码")
        ->required();
    convert->add_option("FILE", request.books, "书")->type_name("文件")->required();

    // Every job that reads books may be told what they are in, where the
    // bytes leave room for doubt.
    for (CLI::App* job : {rename, merge, split, replace, insert, convert}) {
        // All six jobs write into the same field; detect has no --from, since finding the encoding
        // is its whole purpose.
        job->add_option("--from", request.from,
                        "书的编码（不自动识别；书中有不合它的字节则不改动）：" +
                            std::string(encodingNames()))
            ->type_name("编码");
    }

    // A first word that is no option and names no command is a mistyped
    // command, not a missing one.
    if (arguments.size() > 1 && !arguments[1].starts_with('-')) {
        // arguments[1] is the first word typed. The always-true filter lists every job, so a word
        // matching none is reported here, before the parser could call it something else.
        const auto commands = app.get_subcommands([](const CLI::App*) { return true; });
        if (std::none_of(commands.begin(), commands.end(), [&](const CLI::App* known) {
                return known->get_name() == arguments[1];
            })) {
            return usageError(console, "没有这个命令：" + arguments[1] +
                                           "（可用的有 rename、merge、split、replace、insert、"
                                           "detect、convert）");
        }
    }

    // The pointers stay valid through the parse because `arguments` outlives it.
    std::vector<const char*> argv;
    argv.reserve(arguments.size());
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::ParseError& error) {
        // app.exit prints the help, the version or the failure message; help and version give code
        // 0, and are counted as done rather than as a usage error.
        const int code = app.exit(error, console.out, console.err);
        return code == 0 ? AllDone : UsageError;
    }

    // Book names are converted before any other check, so a name that cannot be represented stops
    // every job alike.
    Converter typed(console);
    const auto books = typed.books(request.books);
    if (!books) {
        return UsageError;
    }

    // The assignment inside the condition stores the encoding when the name is known. No name
    // gives true and leaves `to` empty; an empty name gets its own message instead of "没有这种编码：".
    const auto named = [&](const std::optional<std::string>& name, std::optional<Encoding>& to) {
        if (!name || (to = encodingNamed(*name))) {
            return true;
        }
        usageError(console, (name->empty() ? std::string("编码名是空的")
                                           : "没有这种编码：" + escaped(*name)) +
                                "（可用的有 " + std::string(encodingNames()) + "）");
        return false;
    };
    std::optional<Encoding> encoding;
    std::optional<Encoding> from;
    // --from is checked even for jobs that go on to fail elsewhere, so a bad encoding name is
    // reported first.
    if (!named(request.encoding, encoding) || !named(request.from, from)) {
        return UsageError;
    }
    if (rename->parsed()) {
        return renameCommand(*books, from, console);
    }
    if (detect->parsed()) {
        return detectCommand(*books, console);
    }
    if (convert->parsed()) {
        return convertCommand(*books, *encoding, from, console);
    }
    if (merge->parsed()) {
        const auto output = typed.path(request.output, "-o 的文件名");
        return output ? mergeCommand(*books, *output, encoding, from, console) : UsageError;
    }
    if (split->parsed()) {
        // --out not given leaves the folder empty, which means the current folder and skips the
        // existence check below.
        const auto folder = typed.path(request.folder, "--out 的文件夹名");
        if (!folder) {
            return UsageError;
        }
        std::optional<ByteText> name;
        // Converted only when --name was given; otherwise `name` stays empty and the split names
        // the pieces after the book's title.
        if (request.name && !(name = typed.path(*request.name, "--name 的名字"))) {
            return UsageError;
        }
        // Every piece would fail alike.
        if (!folder->empty() && !platform::isFolder(*folder)) {
            return usageError(console, "--out 所指的文件夹不存在：" + request.folder);
        }
        const Numbering numbering = request.prefix ? Numbering::Prefix : Numbering::Suffix;
        SplitOptions options;
        // Checked only after the names are converted, so an unconvertible --out or --name is
        // reported first.
        if (request.pattern && request.rule) {
            return usageError(console, "--rule 和 --pattern 只能用一个");
        }
        if (request.chapters && request.kilobytes) {
            return usageError(console, "--chapters 和 --size 只能用一个");
        }
        std::optional<std::int64_t> groupSize;
        // At most one of the two is set by now, so groupSize ends up with the one given; a value
        // such as "0x10" or "" is refused here with its option named.
        for (const auto& [option, value] :
             {std::pair{"--chapters", &request.chapters}, {"--size", &request.kilobytes}}) {
            if (*value && !(groupSize = countOf(**value))) {
                return usageError(console, std::string(option) + " 要是 1 到 " +
                                               std::to_string(LargestCount) + " 之间的整数，不是“" +
                                               escaped(**value) + "”");
            }
        }
        if (request.pattern) {
            std::string error;
            // Compiles the pattern only to check it; the split compiles it again from
            // options.pattern.
            if (!HeadingRule::custom(*request.pattern, error)) {
                return usageError(console, "--pattern " + error);
            }
            options.rule = HeadingRule::Kind::Custom;
            options.pattern = *request.pattern;
        } else if (request.rule == "auto") {
            options.automatic = true;
        } else if (request.rule) {
            const auto kind = HeadingRule::named(*request.rule);
            if (!kind) {
                return usageError(console, "没有这种规则：“" + escaped(*request.rule) + "”" +
                                               "（可用的有 specified、chapters、volumes、special、"
                                               "english、numbered、auto）");
            }
            options.rule = *kind;
        }
        if (groupSize) {
            // The grouping follows whichever option was given; without either, the default of one
            // chapter a piece stays.
            options.grouping = request.chapters ? SplitOptions::Grouping::Chapters
                                                : SplitOptions::Grouping::Kilobytes;
            options.groupSize = *groupSize;
        }
        options.padNumbers = request.pad;
        // The --list flag and the overwrite and remove-old choices are all passed through;
        // splitCommand decides what each does.
        return splitCommand(books->front(), name, numbering, *folder, from, console, options,
                            request.list, {request.overwrite, request.removeOld});
    }
    // Each text is given once: typed, or from a file.
    for (auto [typedOption, fileOption, parsed] :
         {std::tuple{search, searchFile, replace->parsed()},
          {with, withFile, replace->parsed()},
          {text, textFile, insert->parsed()}}) {
        // A sum other than one rejects both giving neither and giving both.
        if (parsed && typedOption->count() + fileOption->count() != 1) {
            return usageError(console, "需要 " + typedOption->get_name() + " 或 " +
                                           fileOption->get_name() + " 二者之一");
        }
    }
    // A text given as a file stands in for the typed one; an empty name
    // (an unset variable, say) names no file, never an empty text.
    for (auto [file, typedText, fileOption] :
         {std::tuple{&request.searchFile, &request.search, searchFile},
          {&request.replacementFile, &request.replacement, withFile},
          {&request.contentFile, &request.content, textFile}}) {
        // Only options that were given replace the typed text; a --with left out keeps its empty
        // text.
        if (fileOption->count() == 0) {
            continue;
        }
        const std::string option = fileOption->get_name();
        // An empty file name is refused rather than read, so an unset variable cannot quietly
        // become an empty text.
        const auto read = file->empty() ? std::nullopt : textFromFile(*file);
        if (!read) {
            return usageError(
                console,
                "无法读取 " + option + " 的文件（须是不超过 64 MB 的文本文件）：" + escaped(*file));
        }
        *typedText = *read;
    }
    if (replace->parsed()) {
        // Tested after a file has replaced the typed text, so an empty search file is refused too.
        if (request.search.empty()) {
            return usageError(console, "--search 为空，没有要查找的文字");
        }
        // A text that is no UTF-8 is blamed on where it came from.
        const auto search = typed.text(
            request.search, searchFile->count() > 0 ? "--search-file 的文件" : "--search 的文字");
        const auto replacement = typed.text(
            request.replacement, withFile->count() > 0 ? "--with-file 的文件" : "--with 的文字");
        if (!search || !replacement) {
            return UsageError;
        }
        return replaceCommand(*books, *search, *replacement, from, console);
    }
    // Reached only for insert, the one job left once no other was parsed.
    const auto content =
        typed.text(request.content, textFile->count() > 0 ? "--text-file 的文件" : "--text 的文字");
    if (!content) {
        return UsageError;
    }
    // Neither place given means the end, as on the page.
    const InsertPlaces places{request.secondLine, request.endOfFile || !request.secondLine};
    return insertCommand(*books, places, *content, from, console);
}

}  // namespace juanzhi::cli
