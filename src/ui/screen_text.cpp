/*
 * Converts between the code-page bytes that books use and Qt's UTF-16 strings, each function
 * wrapping one call into the code-page or typed-lines module. A QString's UTF-16 buffer is viewed
 * as char16_t with its length, so it is never copied into a std::u16string on the way in.
 */
#include "ui/screen_text.h"

#include <QDir>

#include <string>

#include "books/typed_lines.h"
#include "encoding/code_page.h"

namespace juanzhi::ui {

namespace {

QString fromUtf16(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QString shownText(const ByteText& text) {
    return fromUtf16(codePageToUtf16Shown(text));
}

std::optional<ByteText> typedText(const QString& text) {
    return utf16ToCodePage(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                               static_cast<std::size_t>(text.size())));
}

TypedText typedLines(const QString& text) {
    QString lines = text;
    // A text box may end its paragraphs so.
    lines.replace(QChar::ParagraphSeparator, QChar::LineFeed);
    return TypedText::lines(std::u16string_view(reinterpret_cast<const char16_t*>(lines.utf16()),
                                                static_cast<std::size_t>(lines.size())));
}

// Separators are made native before encoding, so on Windows a dialog's forward slashes become
// backslashes in the bytes that are stored and shown.
std::optional<ByteText> chosenPath(const QString& path) {
    return typedText(QDir::toNativeSeparators(path));
}

}  // namespace juanzhi::ui
