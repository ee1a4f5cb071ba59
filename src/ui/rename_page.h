#pragma once

#include "ui/book_page.h"

namespace juanzhi::ui {

// 批量改名: renames each listed book to the title in its first line, in its
// own folder. The rows stay, showing where each book is now.
class RenamePage : public BookPage {
    Q_OBJECT

  public:
    RenamePage(QWidget* page, PageServices services, QObject* parent);

    // The start button.
    void renameListedBooks();
    // The reset button: the page empty, as at start.
    void resetRenamePage();

  private:
    PageButton* startButton_ = nullptr;
};

}  // namespace juanzhi::ui
