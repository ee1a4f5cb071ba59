#pragma once

#include "ui/book_page.h"

class QLineEdit;

namespace juanzhi::ui {

// 合并文档: joins the listed books, in the list's order, into one new book
// in the output folder.
class MergePage : public BookPage {
    Q_OBJECT

  public:
    MergePage(QWidget* page, PageServices services, QObject* parent);

    void reset() override;
    // The merge button.
    void mergeListedBooks();
    // The move buttons: the selected book one row up or down; numbers stay
    // where they stand.
    void moveItemUp();
    void moveItemDown();

  private:
    void exchangePaths(int selected, int neighbour);

    QLineEdit* nameBox_ = nullptr;
    PageButton* mergeButton_ = nullptr;
};

}  // namespace juanzhi::ui
