#pragma once

#include "ui/book_page.h"

class QPlainTextEdit;

namespace juanzhi::ui {

// 文本替换: replaces every occurrence of one text by another in each listed
// book, in place, counting the books handled.
class ReplacePage : public BookPage {
    Q_OBJECT

  public:
    ReplacePage(QWidget* page, PageServices services, QObject* parent);

    // The replace button.
    void replaceInListedBooks();

  protected:
    // An import starts the count of books handled again.
    void beginImport() override;
    bool countsRows() const override { return false; }

  private:
    QPlainTextEdit* searchBox_ = nullptr;
    QPlainTextEdit* replacementBox_ = nullptr;
    PageButton* replaceButton_ = nullptr;
};

}  // namespace juanzhi::ui
