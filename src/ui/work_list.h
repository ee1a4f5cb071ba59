#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QString>
#include <QTableWidget>
#include <QUrl>

#include <cstdint>
#include <optional>
#include <vector>

#include "encoding/encoding.h"
#include "platform/platform.h"
#include "text/byte_text.h"

class QMenu;
class QThread;

namespace juanzhi::ui {

// The shared list of imported books, shown in the list view beside the tabs.
// Each row holds three code-page texts: its number at import, the shortened
// path the user sees and the full path every operation opens. The view itself
// is their only store; it shows their Unicode form.
class WorkList : public QTableWidget {
    Q_OBJECT

  public:
    // What resting the pointer on a row shows: the book's full path and
    // its encoding. A book whose encoding is not yet known is read on a
    // thread of its own; meanwhile the tip says so, and a tip on show is
    // brought up to date once it is known.
    QString bookTip(int index);
    enum Column : int { NumberColumn = 0, ShownPathColumn = 1, FullPathColumn = 2 };
    static constexpr std::int32_t ShownPathCapacity = 52;

    explicit WorkList(QWidget* parent);
    ~WorkList() override;
    WorkList(const WorkList&) = delete;
    WorkList& operator=(const WorkList&) = delete;

    int itemCount() const;
    // Inserts a row with `number` and empty paths at `index`; an index below 0
    // or past the last row appends. Returns the new row's index.
    int insertItem(int index, const ByteText& number);
    // Inserts one row for each path at `index` (appending as insertItem
    // does), numbered on from `firstNumber`: as insertItem and setItemPath
    // would, row by row, but in one change of the view, so that thousands
    // of books are listed without a pause.
    void insertItems(int index, std::int32_t firstNumber, const std::vector<ByteText>& paths);
    // The empty text for a row or column that does not exist.
    ByteText itemText(int index, int column) const;
    // Does nothing for a row or column that does not exist.
    void setItemText(int index, int column, const ByteText& text);
    // Writes the full path and its shortened form together.
    void setItemPath(int index, const ByteText& path);
    void clearItems();
    // The encoding the user named for a row's book (every job then takes
    // it instead of one found), or nothing to let it be found.
    std::optional<Encoding> itemEncoding(int index) const;
    void setItemEncoding(int index, std::optional<Encoding> encoding);
    // What the book's bytes say against its named encoding ("指定为 GBK，
    // 但它像 UTF-8"), or nothing.
    QString disagreement(int index) const;
    // Every row's named encoding, in the rows' order.
    std::vector<std::optional<Encoding>> itemEncodings() const;
    // The menu a row's context menu shows: its book's encoding, 自动 or one
    // named; choosing one sets it. Owned by the caller.
    QMenu* encodingMenu(int index);
    // The selected row, or -1.
    int selectedIndex() const;
    // Selects `index` and makes it the focused row; -1 clears the selection.
    void selectIndex(int index);

  signals:
    // Files or folders dropped on the list, in the order they came.
    void dropped(const QList<QUrl>& urls);

  protected:
    void initViewItemOption(QStyleOptionViewItem* option) const override;
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    static constexpr int NumberWidth = 40;
    static constexpr int ShownPathWidth = 340;

    // A book's encoding as a tip shows it, with the file it was found in:
    // a job that changes a book makes a new file of it.
    struct FoundEncoding {
        std::optional<platform::FileIdentity> file;
        QString text;
    };
    void readEncodingOf(const QByteArray& path);

    QHash<QByteArray, FoundEncoding> foundEncodings_;
    QThread* tipReading_ = nullptr;
    QByteArray readingTip_;   // the book being read for a hint
    QByteArray nextTipRead_;  // the one to read after it
    int tipRow_ = -1;
    QPoint tipAt_;
    QString shownTip_;

    void fitRowsToFont();
    void fitPathColumn();
    void showFullPathAsTip(int index);
    void showNamedEncoding(int index);
};

}  // namespace juanzhi::ui
