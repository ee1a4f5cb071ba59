#include "ui/work_list.h"

#include <QActionGroup>
#include <QByteArray>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMimeData>
#include <QPalette>
#include <QThread>
#include <QToolTip>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "books/book_encoding.h"
#include "books/encoding_labels.h"
#include "platform/path.h"
#include "ui/screen_text.h"

namespace juanzhi::ui {

namespace {

constexpr int BytesRole = Qt::UserRole;
// On a row's number cell: the charset the user named for its book.
constexpr int EncodingRole = Qt::UserRole + 1;
// And what its bytes say against it, found once for the book and the
// charset named: {charset, path, "指定为 GBK，但它像 UTF-8" or nothing}.
constexpr int DisagreementRole = Qt::UserRole + 2;

// The encodings a user may name for a book; its mark, if any, is seen from
// its bytes.
struct NamedEncoding {
    const char* label;
    Charset charset;
};
constexpr NamedEncoding NamedEncodings[] = {
    {"GBK", Charset::Gbk},    {"GB18030", Charset::Gb18030},  {"Big5", Charset::Big5},
    {"UTF-8", Charset::Utf8}, {"UTF-16LE", Charset::Utf16Le}, {"UTF-16BE", Charset::Utf16Be},
};

QString labelOf(Charset charset) {
    for (const NamedEncoding& named : NamedEncodings) {
        if (named.charset == charset) {
            return QString::fromLatin1(named.label);
        }
    }
    return {};
}

// `shown` is the text's Unicode form, when the caller has it already.
QTableWidgetItem* makeCell(const ByteText& text, const QString& shown) {
    auto* cell = new QTableWidgetItem(shown);
    cell->setData(BytesRole, QByteArray(text.bytes().data(), static_cast<qsizetype>(text.size())));
    cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    cell->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return cell;
}

QTableWidgetItem* makeCell(const ByteText& text) {
    return makeCell(text, shownText(text));
}

}  // namespace

WorkList::WorkList(QWidget* parent) : QTableWidget(0, 3, parent) {
    setHorizontalHeaderLabels(
        {QStringLiteral("编号"), QStringLiteral("地址"), QStringLiteral("真实地址")});
    QHeaderView* header = horizontalHeader();
    header->setMinimumSectionSize(0);
    header->setStretchLastSection(false);
    header->setHighlightSections(false);
    header->setSectionsClickable(true);  // pressed like buttons, but nothing follows
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setColumnWidth(NumberColumn, NumberWidth);
    setColumnWidth(ShownPathColumn, ShownPathWidth);
    setColumnWidth(FullPathColumn, 0);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    fitRowsToFont();

    setSortingEnabled(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setShowGrid(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setMouseTracking(false);

    // Books dragged from a file manager; the list is never a drag source.
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setDropIndicatorShown(false);

    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::white);
    colours.setColor(QPalette::Text, Qt::black);
    setPalette(colours);
}

WorkList::~WorkList() {
    // A tip's reading ends with its book; it reports to this list.
    if (tipReading_ != nullptr) {
        disconnect(tipReading_, nullptr, this, nullptr);
        tipReading_->wait();
        delete tipReading_;
    }
}

// The selected row stays marked in its full colour while another control,
// or another window, has the focus.
void WorkList::initViewItemOption(QStyleOptionViewItem* option) const {
    QTableWidget::initViewItemOption(option);
    option->state |= QStyle::State_Active;
}

// Rows as high as a line of text needs, so a screenful shows as many books
// as the font allows, not a fixed style's generous row.
void WorkList::fitRowsToFont() {
    constexpr int RowPadding = 2;
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + RowPadding);
}

// The path column gives up to the vertical scroll bar what the bar takes,
// so no horizontal scroll bar appears that would scroll over nothing.
void WorkList::fitPathColumn() {
    const int room = viewport()->width() - columnWidth(NumberColumn) - columnWidth(FullPathColumn);
    const int width = std::clamp(room, 0, ShownPathWidth);
    if (columnWidth(ShownPathColumn) != width) {
        setColumnWidth(ShownPathColumn, width);
    }
}

bool WorkList::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Resize) {
        fitPathColumn();
    }
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int row = rowAt(help->pos().y());
        if (row >= 0) {
            tipRow_ = row;
            tipAt_ = help->globalPos();
            shownTip_ = bookTip(row);
            QToolTip::showText(tipAt_, shownTip_, viewport());
            return true;
        }
    }
    return QTableWidget::viewportEvent(event);
}

// The book's full path and its encoding, found only now: importing many
// books reads none of them.
QString WorkList::bookTip(int index) {
    const ByteText path = itemText(index, FullPathColumn);
    if (const auto named = itemEncoding(index)) {
        const QString against = disagreement(index);
        return shownText(path) + QStringLiteral("\n") + QString::fromUtf8("编码：") +
               labelOf(named->charset) + QString::fromUtf8("（指定）") +
               (against.isEmpty() ? QString() : QStringLiteral("\n") + against);
    }
    const QString lead = shownText(path) + QStringLiteral("\n") + QString::fromUtf8("编码：");
    const QByteArray key(path.bytes().data(), static_cast<qsizetype>(path.size()));
    // Its identity asks the system about the file without reading it.
    if (const auto found = foundEncodings_.constFind(key);
        found != foundEncodings_.cend() && found->file == platform::fileIdentity(path)) {
        return lead + found->text;
    }
    readEncodingOf(key);
    return lead + QString::fromUtf8("正在读取…");
}

void WorkList::readEncodingOf(const QByteArray& path) {
    // One book at a time: the pointer passing over many rows asks only for
    // the last of them to be read next.
    if (tipReading_ != nullptr) {
        if (path != readingTip_) {
            nextTipRead_ = path;
        }
        return;
    }
    readingTip_ = path;
    auto found = std::make_shared<FoundEncoding>();
    tipReading_ = QThread::create([path, found] {
        const ByteText book(std::string(path.constData(), static_cast<std::size_t>(path.size())));
        // Taken before the read, so that a book changed meanwhile is read again.
        found->file = platform::fileIdentity(book);
        const BookEncoding encoding = findBookEncoding(book);
        found->text = encoding.problem ? QString::fromUtf8(problemText(*encoding.problem))
                                       : QString::fromUtf8(encodingLabel(encoding.encoding));
    });
    connect(tipReading_, &QThread::finished, this, [this, path, found] {
        tipReading_->deleteLater();
        tipReading_ = nullptr;
        constexpr qsizetype MostKept = 4096;
        if (foundEncodings_.size() >= MostKept) {
            foundEncodings_.clear();
        }
        foundEncodings_.insert(path, *found);
        readingTip_.clear();
        const QByteArray next = std::exchange(nextTipRead_, QByteArray());
        if (!next.isEmpty() && next != path) {
            readEncodingOf(next);
        }
        // Only a hint of this list's still on show is brought up to date.
        if (QToolTip::isVisible() && QToolTip::text() == shownTip_ && tipRow_ >= 0 &&
            tipRow_ < rowCount()) {
            shownTip_ = bookTip(tipRow_);
            QToolTip::showText(tipAt_, shownTip_, viewport());
        }
    });
    tipReading_->start();
}

void WorkList::changeEvent(QEvent* event) {
    QTableWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        fitRowsToFont();
    }
}

void WorkList::contextMenuEvent(QContextMenuEvent* event) {
    const int row = rowAt(event->pos().y());
    if (row < 0) {
        return;
    }
    QMenu* menu = encodingMenu(row);
    menu->exec(event->globalPos());
    delete menu;
}

QMenu* WorkList::encodingMenu(int index) {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("encodingMenu"));
    // A heading every style shows: Windows' draws a section as a bare line.
    menu->addAction(QString::fromUtf8("这本书的编码"))->setEnabled(false);
    menu->addSeparator();
    auto* choices = new QActionGroup(menu);
    const auto offer = [&](const QString& label, std::optional<Encoding> encoding) {
        QAction* action = menu->addAction(label);
        action->setCheckable(true);
        action->setChecked(itemEncoding(index) == encoding);
        choices->addAction(action);
        connect(action, &QAction::triggered, this,
                [this, index, encoding] { setItemEncoding(index, encoding); });
    };
    offer(QString::fromUtf8("自动"), std::nullopt);
    for (const NamedEncoding& named : NamedEncodings) {
        offer(QString::fromLatin1(named.label), Encoding{named.charset, false});
    }
    return menu;
}

QString WorkList::disagreement(int index) const {
    const QTableWidgetItem* cell = item(index, NumberColumn);
    const QVariantList found =
        cell != nullptr ? cell->data(DisagreementRole).toList() : QVariantList();
    return found.size() == 3 ? found[2].toString() : QString();
}

std::optional<Encoding> WorkList::itemEncoding(int index) const {
    const QTableWidgetItem* cell = item(index, NumberColumn);
    const QVariant named = cell != nullptr ? cell->data(EncodingRole) : QVariant();
    if (!named.isValid()) {
        return std::nullopt;
    }
    return Encoding{static_cast<Charset>(named.toInt()), false};
}

void WorkList::setItemEncoding(int index, std::optional<Encoding> encoding) {
    QTableWidgetItem* cell = item(index, NumberColumn);
    if (cell == nullptr) {
        return;
    }
    cell->setData(EncodingRole,
                  encoding ? QVariant(static_cast<int>(encoding->charset)) : QVariant());
    // The book is read once for each charset named (a row kept after a run
    // keeps what was found), so that the reader sees at once a name that
    // the bytes say is wrong.
    const QVariantList found = cell->data(DisagreementRole).toList();
    const ByteText path = itemText(index, FullPathColumn);
    const QByteArray pathBytes(path.bytes().data(), static_cast<qsizetype>(path.size()));
    if (!encoding) {
        cell->setData(DisagreementRole, QVariant());
    } else if (found.size() != 3 || found[0].toInt() != static_cast<int>(encoding->charset) ||
               found[1].toByteArray() != pathBytes) {
        const auto disagreement = toldDisagreement(path, {encoding->charset, false});
        cell->setData(
            DisagreementRole,
            QVariantList{static_cast<int>(encoding->charset), pathBytes,
                         disagreement ? QString::fromStdString(*disagreement) : QString()});
    }
    showNamedEncoding(index);
}

std::vector<std::optional<Encoding>> WorkList::itemEncodings() const {
    std::vector<std::optional<Encoding>> encodings;
    encodings.reserve(static_cast<std::size_t>(rowCount()));
    for (int index = 0; index < rowCount(); ++index) {
        encodings.push_back(itemEncoding(index));
    }
    return encodings;
}

// A named encoding is shown after the row's path, so that a list read at a
// glance tells which books will not be judged by their bytes.
void WorkList::showNamedEncoding(int index) {
    QTableWidgetItem* cell = item(index, ShownPathColumn);
    if (cell == nullptr) {
        return;
    }
    QString shown = shownText(itemText(index, ShownPathColumn));
    if (const auto named = itemEncoding(index)) {
        // A question mark where the bytes say otherwise.
        shown += QStringLiteral(" [") + labelOf(named->charset) +
                 (disagreement(index).isEmpty() ? QString() : QStringLiteral("？")) +
                 QStringLiteral("]");
    }
    cell->setText(shown);
}

void WorkList::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void WorkList::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void WorkList::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    // Taken once the drop is finished: the import may be long or show a
    // message, and the file manager that dragged waits until the drop ends.
    const QList<QUrl> urls = event->mimeData()->urls();
    event->acceptProposedAction();
    QMetaObject::invokeMethod(
        this, [this, urls] { emit dropped(urls); }, Qt::QueuedConnection);
}

int WorkList::itemCount() const {
    return rowCount();
}

int WorkList::insertItem(int index, const ByteText& number) {
    const int row = index < 0 || index > rowCount() ? rowCount() : index;
    insertRow(row);
    setItem(row, NumberColumn, makeCell(number));
    setItem(row, ShownPathColumn, makeCell(ByteText()));
    setItem(row, FullPathColumn, makeCell(ByteText()));
    return row;
}

void WorkList::insertItems(int index, std::int32_t firstNumber,
                           const std::vector<ByteText>& paths) {
    if (paths.empty()) {
        return;
    }
    const int first = index < 0 || index > rowCount() ? rowCount() : index;
    const bool updating = updatesEnabled();
    setUpdatesEnabled(false);
    model()->insertRows(first, static_cast<int>(paths.size()));
    int row = first;
    std::int32_t number = firstNumber;
    for (const ByteText& path : paths) {
        const QString tip = shownText(path);
        QTableWidgetItem* cells[] = {makeCell(numberToText(number++)),
                                     makeCell(compactPath(path, ShownPathCapacity)),
                                     makeCell(path, tip)};
        for (int column = 0; column < columnCount(); ++column) {
            cells[column]->setToolTip(tip);
            setItem(row, column, cells[column]);
        }
        ++row;
    }
    setUpdatesEnabled(updating);
}

ByteText WorkList::itemText(int index, int column) const {
    const QTableWidgetItem* cell = item(index, column);
    if (cell == nullptr) {
        return ByteText();
    }
    const QByteArray bytes = cell->data(BytesRole).toByteArray();
    return ByteText(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void WorkList::setItemText(int index, int column, const ByteText& text) {
    if (index < 0 || index >= rowCount() || column < 0 || column >= columnCount()) {
        return;
    }
    const std::optional<Encoding> named = itemEncoding(index);
    setItem(index, column, makeCell(text));
    if (column == NumberColumn) {
        setItemEncoding(index, named);
    } else {
        showFullPathAsTip(index);
        showNamedEncoding(index);
    }
}

// A shortened path can always be read whole by resting the pointer on it.
void WorkList::showFullPathAsTip(int index) {
    const QString fullPath = shownText(itemText(index, FullPathColumn));
    for (int column = 0; column < columnCount(); ++column) {
        if (QTableWidgetItem* cell = item(index, column)) {
            cell->setToolTip(fullPath);
        }
    }
}

void WorkList::setItemPath(int index, const ByteText& path) {
    setItemText(index, FullPathColumn, path);
    setItemText(index, ShownPathColumn, compactPath(path, ShownPathCapacity));
}

void WorkList::clearItems() {
    clearSelection();
    setRowCount(0);
}

int WorkList::selectedIndex() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void WorkList::selectIndex(int index) {
    if (index == -1) {
        clearSelection();
        return;
    }
    if (index < 0 || index >= rowCount()) {
        return;
    }
    selectionModel()->setCurrentIndex(
        model()->index(index, NumberColumn),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

}  // namespace juanzhi::ui
