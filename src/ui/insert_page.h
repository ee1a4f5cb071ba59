#pragma once

#include "ui/book_page.h"

class QCheckBox;
class QPlainTextEdit;

namespace juanzhi::ui {

// 插入文本: inserts a text into every listed book, as a new second line
// and/or at its end, in place.
class InsertPage : public BookPage {
    Q_OBJECT

  public:
    InsertPage(QWidget* page, PageServices services, QObject* parent);

    // The insert button.
    void insertIntoListedBooks();

  private:
    QCheckBox* secondLineBox_ = nullptr;
    QCheckBox* endOfFileBox_ = nullptr;
    QPlainTextEdit* contentBox_ = nullptr;
    PageButton* insertButton_ = nullptr;
};

}  // namespace juanzhi::ui
