#pragma once

#include <QDialog>

#include <optional>

#include "books/chapters.h"
#include "books/split.h"
#include "encoding/encoding.h"
#include "text/byte_text.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QThread;
class QTimer;

namespace juanzhi::ui {

// Shows what the split page would make of its book before anything is cut:
// the rule that finds its headings (chosen, or tried automatically), the
// chapters found with their numbers, lines and sizes, the lines that
// looked like headings but were not taken, the gaps and repeats in the
// numbering, and the pieces. 确定 keeps the choices for 分割; a pattern of
// the user's own that is empty or does not compile cannot be kept.
class ChapterPreview : public QDialog {
    Q_OBJECT

  public:
    ChapterPreview(const ByteText& book, std::optional<Encoding> told, const ByteText& folder,
                   const ByteText& pieceName, Numbering numbering, const SplitOptions& options,
                   QWidget* parent, const QString& nameNote = {});

    ~ChapterPreview() override;
    ChapterPreview(const ChapterPreview&) = delete;
    ChapterPreview& operator=(const ChapterPreview&) = delete;

    SplitOptions options() const;
    // What the preview shows now, for tests and readers of the code.
    const ChapterPlan& plan() const { return plan_.chapters; }

    // What the summary says while the book is being read for a new plan.
    static QString planningText();

  private:
    // Plans the book again on a thread of its own (a large book takes a
    // moment), for the choices as they are once it is done.
    void planAgain();
    void showPlan();

    ByteText book_;
    std::optional<Encoding> told_;
    ByteText folder_;
    ByteText pieceName_;
    QString nameNote_;  // where the pieces' name comes from, when not the first line
    Numbering numbering_;
    SplitPlan plan_;

    QComboBox* rule_ = nullptr;
    QLineEdit* pattern_ = nullptr;
    QComboBox* grouping_ = nullptr;
    QSpinBox* groupSize_ = nullptr;
    QCheckBox* pad_ = nullptr;
    QLabel* summary_ = nullptr;
    QTableWidget* chapters_ = nullptr;
    QPlainTextEdit* notes_ = nullptr;
    QPushButton* accept_ = nullptr;
    QTimer* typing_ = nullptr;  // a pattern takes effect once typing pauses
    QThread* planning_ = nullptr;
    bool choicesChanged_ = false;  // while planning: plan again once it is done
};

}  // namespace juanzhi::ui
