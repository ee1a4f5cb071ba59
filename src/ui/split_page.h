#pragma once

#include "books/chapters.h"
#include "books/split.h"
#include "ui/book_page.h"

class QLineEdit;
class QRadioButton;

namespace juanzhi::ui {

// 分割文档: cuts one book into numbered pieces at its chapter headings, in
// the output folder.
class SplitPage : public BookPage {
    Q_OBJECT

  public:
    SplitPage(QWidget* page, PageServices services, QObject* parent);

    void reset() override;
    // Only the first of several books: the split works on one.
    void takeBooks(const QStringList& books, QStringList& notes) override;
    // The import button: one book, whose title becomes the pieces' name.
    void importSingleFile();
    // The split button.
    void splitFirstBook();
    // The split itself, replacing files of the pieces' names or not.
    void splitListedBook(ExistingPieces existing);
    // The small button beside it: the chapters the split would find, with
    // the rule and the grouping to choose; 确定 keeps them for the split.
    void previewChapters();
    const SplitOptions& options() const { return options_; }

  private:
    // Lists the book and proposes its title; false for a name the code
    // page cannot hold.
    bool addSingleBook(const QString& file);

    QLineEdit* nameBox_ = nullptr;
    QRadioButton* suffixButton_ = nullptr;
    QRadioButton* prefixButton_ = nullptr;
    PageButton* splitButton_ = nullptr;
    PageButton* previewButton_ = nullptr;
    SplitOptions options_;  // the specified split until the preview says otherwise
    // The name proposed from the book's file name, when its first line
    // gave none; empty otherwise.
    QString fileNamed_;
};

}  // namespace juanzhi::ui
