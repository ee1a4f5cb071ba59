/*
 * Shows, in a window-modal dialog, how one book would be split before the split is run. Each
 * change of heading rule, custom pattern, grouping, group size or padding calls planAgain, which
 * runs planBookSplit for the current options on a separate QThread; when that thread finishes, the
 * result is stored in plan_ and showPlan fills the summary, the chapter table and the notes. At
 * most one planning thread runs: changes made meanwhile only set choicesChanged_, and the finished
 * handler then drops the stale plan and plans again. The OK button stays disabled while planning
 * and after a pattern failure, and the destructor waits for any running plan.
 */
#include "ui/chapter_preview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <utility>

#include "platform/path.h"
#include "ui/screen_text.h"

namespace juanzhi::ui {

namespace {

// The rule box's entries: each built-in rule, the automatic choice, and the
// user's own pattern.
constexpr int AutomaticEntry = -1;
// Both are negative so that options() can tell them from built-in rules, whose kinds it reads back
// from entries of 0 or more.
constexpr int CustomEntry = -2;

// Under 1024 bytes the exact count, otherwise kilobytes to one decimal: 1023 gives "1023 B", 1536
// gives "1.5 KB".
QString sizeText(std::int64_t bytes) {
    if (bytes < 1024) {
        return QStringLiteral("%1 B").arg(bytes);
    }
    return QStringLiteral("%1 KB").arg(static_cast<double>(bytes) / 1024.0, 0, 'f', 1);
}

// Uses the string's size rather than reading up to a NUL.
QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// What the reader may want to look at: warnings about the numbering, and
// lines that looked like headings but were not taken.
QStringList notesOf(const ChapterPlan& plan) {
    // Only the kept warnings and rejected lines are listed; a count larger than the list adds one
    // line for the rest, e.g. 120 warnings with 100 kept adds "……另有 20 处要留意".
    QStringList notes;
    for (const ChapterWarning& warning : plan.warnings) {
        notes << QStringLiteral("第 %1 行：%2").arg(warning.line).arg(fromUtf8(warning.text));
    }
    if (plan.warningCount > static_cast<std::int64_t>(plan.warnings.size())) {
        notes << QStringLiteral("……另有 %1 处要留意")
                     .arg(plan.warningCount - static_cast<std::int64_t>(plan.warnings.size()));
    }
    for (const RejectedLine& line : plan.rejected) {
        notes << QStringLiteral("第 %1 行不算标题（%2）：%3")
                     .arg(line.line)
                     .arg(fromUtf8(line.reason), fromUtf8(line.text));
    }
    if (plan.rejectedCount > static_cast<std::int64_t>(plan.rejected.size())) {
        notes << QStringLiteral("……另有 %1 行不算标题")
                     .arg(plan.rejectedCount - static_cast<std::int64_t>(plan.rejected.size()));
    }
    return notes;
}

}  // namespace

ChapterPreview::ChapterPreview(const ByteText& book, std::optional<Encoding> told,
                               const ByteText& folder, const ByteText& pieceName,
                               Numbering numbering, const SplitOptions& options, QWidget* parent,
                               const QString& nameNote)
    : QDialog(parent),
      book_(book),
      told_(told),
      folder_(folder),
      pieceName_(pieceName),
      nameNote_(nameNote),
      numbering_(numbering) {
    setObjectName(QStringLiteral("章节预览"));
    setWindowTitle(QStringLiteral("章节预览 - %1").arg(shownText(fileNameOf(book))));
    setWindowModality(Qt::WindowModal);
    resize(560, 460);

    rule_ = new QComboBox(this);
    rule_->setObjectName(QStringLiteral("规则"));
    for (const HeadingRule::Kind kind : HeadingRule::builtIn()) {
        const HeadingRule made = HeadingRule::make(kind);
        rule_->addItem(QStringLiteral("%1（如：%2）")
                           .arg(QString::fromUtf8(made.label().data(),
                                                  static_cast<qsizetype>(made.label().size())),
                                QString::fromUtf8(made.example().data(),
                                                  static_cast<qsizetype>(made.example().size()))),
                       static_cast<int>(kind));
    }
    rule_->addItem(QStringLiteral("自动：各规则都试，取编号最连贯的"), AutomaticEntry);
    rule_->addItem(QStringLiteral("自定义：正则表达式"), CustomEntry);
    pattern_ = new QLineEdit(fromUtf8(options.pattern), this);
    pattern_->setObjectName(QStringLiteral("正则"));
    pattern_->setPlaceholderText(QStringLiteral("如 ^第(\\d+)章 ，第一组是编号"));

    grouping_ = new QComboBox(this);
    grouping_->setObjectName(QStringLiteral("分法"));
    grouping_->addItem(QStringLiteral("每章一个文件"));
    grouping_->addItem(QStringLiteral("每个文件几章"));
    grouping_->addItem(QStringLiteral("每个文件约几 KB"));
    groupSize_ = new QSpinBox(this);
    groupSize_->setObjectName(QStringLiteral("数目"));
    // At least 1, matching the clamp applied to the page's group size below.
    groupSize_->setRange(1, 1'000'000);
    pad_ = new QCheckBox(QStringLiteral("编号前补零（书名_001.txt）"), this);
    pad_->setObjectName(QStringLiteral("补零"));

    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("摘要"));
    summary_->setWordWrap(true);
    chapters_ = new QTableWidget(0, 4, this);
    chapters_->setObjectName(QStringLiteral("章节"));
    chapters_->setHorizontalHeaderLabels({QStringLiteral("编号"), QStringLiteral("行号"),
                                          QStringLiteral("大小"), QStringLiteral("标题")});
    chapters_->verticalHeader()->hide();
    chapters_->horizontalHeader()->setStretchLastSection(true);
    chapters_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    chapters_->setSelectionBehavior(QAbstractItemView::SelectRows);
    notes_ = new QPlainTextEdit(this);
    notes_->setObjectName(QStringLiteral("提醒"));
    notes_->setReadOnly(true);
    notes_->setMaximumHeight(110);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    accept_ = buttons->button(QDialogButtonBox::Ok);
    accept_->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* choices = new QFormLayout;
    auto* ruleRow = new QHBoxLayout;
    ruleRow->addWidget(rule_, 2);
    ruleRow->addWidget(pattern_, 1);
    choices->addRow(QStringLiteral("规则："), ruleRow);
    auto* groupRow = new QHBoxLayout;
    groupRow->addWidget(grouping_);
    groupRow->addWidget(groupSize_);
    groupRow->addWidget(pad_);
    groupRow->addStretch();
    choices->addRow(QStringLiteral("分法："), groupRow);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addWidget(summary_);
    layout->addWidget(chapters_, 1);
    layout->addWidget(notes_);
    layout->addWidget(buttons);

    // The choices as the page had them.
    const int ruleEntry = options.automatic ? AutomaticEntry
                          : options.rule == HeadingRule::Kind::Custom
                              ? CustomEntry
                              : static_cast<int>(options.rule);
    // findData gives -1 for an entry not in the box, which falls back to the first rule. These
    // settings are made before any signal is connected, so they start no plan; the first plan
    // comes from the planAgain call below.
    rule_->setCurrentIndex(std::max(0, rule_->findData(ruleEntry)));
    // The grouping entries follow the order of SplitOptions::Grouping: the index is cast both
    // ways, here and in options().
    grouping_->setCurrentIndex(static_cast<int>(options.grouping));
    groupSize_->setValue(static_cast<int>(std::max<std::int64_t>(1, options.groupSize)));
    pad_->setChecked(options.padNumbers);

    planAgain();
    connect(rule_, &QComboBox::currentIndexChanged, this, &ChapterPreview::planAgain);
    // A pattern is planned anew once typing pauses, not at each key (a
    // large book takes a moment), and at once when the field is left.
    typing_ = new QTimer(this);
    typing_->setSingleShot(true);
    typing_->setInterval(400);
    connect(typing_, &QTimer::timeout, this, &ChapterPreview::planAgain);
    // Each edit restarts the single-shot timer, so a plan starts 400 ms after the last keystroke.
    connect(pattern_, &QLineEdit::textEdited, typing_, qOverload<>(&QTimer::start));
    connect(pattern_, &QLineEdit::editingFinished, this, [this] {
        // Leaving the field plans at once only when an edit is still waiting; leaving it unchanged
        // plans nothing.
        if (typing_->isActive()) {
            typing_->stop();
            planAgain();
        }
    });
    connect(grouping_, &QComboBox::currentIndexChanged, this, &ChapterPreview::planAgain);
    connect(groupSize_, &QSpinBox::valueChanged, this, &ChapterPreview::planAgain);
    // Padding changes the pieces' names, which the plan checks.
    connect(pad_, &QCheckBox::toggled, this, &ChapterPreview::planAgain);
}

ChapterPreview::~ChapterPreview() {
    // A plan being made reads the book until it is done; it reports here.
    if (planning_ != nullptr) {
        // Disconnecting first keeps the finished handler from running on a dialog being destroyed;
        // the thread reads the dialog's members, so it has to end before they go.
        disconnect(planning_, nullptr, this, nullptr);
        planning_->wait();
        delete planning_;
    }
}

QString ChapterPreview::planningText() {
    return QStringLiteral("正在查找章节……");
}

void ChapterPreview::planAgain() {
    // Visibility and enabling follow the choices at once, even while a plan is still running.
    pattern_->setVisible(rule_->currentData().toInt() == CustomEntry);
    groupSize_->setEnabled(grouping_->currentIndex() != 0);
    if (planning_ != nullptr) {
        // A running plan is not interrupted; its finished handler sees this flag and plans again
        // once, however many changes came meanwhile.
        choicesChanged_ = true;
        return;
    }
    accept_->setEnabled(false);
    summary_->setText(planningText());
    chapters_->setRowCount(0);
    notes_->clear();
    // Shared by the thread, which fills it, and by the finished handler, which moves it into
    // plan_.
    auto planned = std::make_shared<SplitPlan>();
    // The plan the split itself makes, with all its checks: the preview
    // says no more than the split would do.
    planning_ = QThread::create([this, chosen = options(), planned] {
        *planned = planBookSplit(book_, pieceName_, numbering_, folder_, told_, chosen);
    });
    // The thread object is deleted later rather than at once, because its finished signal is still
    // being delivered; a result made for choices that have since changed is dropped unseen.
    connect(planning_, &QThread::finished, this, [this, planned] {
        planning_->deleteLater();
        planning_ = nullptr;
        if (std::exchange(choicesChanged_, false)) {
            planAgain();
            return;
        }
        plan_ = std::move(*planned);
        showPlan();
    });
    planning_->start();
}

// Automatic leaves `rule` at its default; the pattern is read, as UTF-8, only for the custom
// entry, and built-in entries cast their stored data back to the kind.
SplitOptions ChapterPreview::options() const {
    SplitOptions options;
    const int entry = rule_->currentData().toInt();
    options.automatic = entry == AutomaticEntry;
    if (entry == CustomEntry) {
        options.rule = HeadingRule::Kind::Custom;
        const QByteArray pattern = pattern_->text().toUtf8();
        options.pattern.assign(pattern.constData(), static_cast<std::size_t>(pattern.size()));
    } else if (entry >= 0) {
        options.rule = static_cast<HeadingRule::Kind>(entry);
    }
    options.grouping = static_cast<SplitOptions::Grouping>(grouping_->currentIndex());
    options.groupSize = groupSize_->value();
    options.padNumbers = pad_->isChecked();
    return options;
}

void ChapterPreview::showPlan() {
    const SplitOptions chosen = options();
    // Only a bad or slow pattern keeps OK disabled; any other failure is shown, but the dialog can
    // still be accepted.
    accept_->setEnabled(!plan_.failure || (plan_.failure->problem != Problem::BadPattern &&
                                           plan_.failure->problem != Problem::SlowPattern));

    chapters_->setRowCount(0);
    QStringList notes;
    const ChapterPlan& found = plan_.chapters;
    if (plan_.failure) {
        QString why = QString::fromUtf8(problemText(plan_.failure->problem));
        // A piece's name, where the piece is what cannot be.
        if (plan_.failure->path != book_) {
            why = shownText(fileNameOf(plan_.failure->path)) + QString::fromUtf8("：") + why;
        }
        // When the chapter search itself failed, its warnings are appended to the reason, one per
        // line.
        if (found.failure) {
            for (const ChapterWarning& warning : found.warnings) {
                why += QStringLiteral("\n") + fromUtf8(warning.text);
            }
        }
        summary_->setText(why);
        notes_->clear();
        return;
    }
    const std::int64_t pieces = found.pieceCount;
    // The padding width depends on the piece count, so the first and last piece names are built
    // with the same width the split would use.
    const int width = chosen.padNumbers ? paddedWidth(pieces) : 0;
    const QString firstPiece =
        shownText(fileNameOf(piecePath(folder_, pieceName_, 1, numbering_, width)));
    // Where the pieces' name comes from, when not from the book's first line.
    const QString named = nameNote_.isEmpty() ? QString() : nameNote_ + QLatin1Char('\n');
    const QString choice =
        found.choice.empty() ? QString() : QStringLiteral("\n自动选择：") + fromUtf8(found.choice);
    // With no chapter found the book still becomes one piece; the notes still list warnings and
    // rejected lines.
    if (found.chapterCount == 0) {
        summary_->setText(
            named +
            QStringLiteral("没有找到章节：整本书将写成 1 个文件（%1）。可以换一个规则，"
                           "或选“自定义”，照书中标题的样子写一个正则表达式。")
                .arg(firstPiece) +
            choice);
        notes_->setPlainText(notesOf(found).join(QLatin1Char('\n')));
        return;
    }
    QString summary = named + QStringLiteral("找到 %1 个章节，将写出 %2 个文件：%3")
                                  .arg(found.chapterCount)
                                  .arg(pieces)
                                  .arg(firstPiece);
    // A last name is shown only when there is more than one piece.
    if (pieces > 1) {
        summary += QStringLiteral(" 至 %1").arg(
            shownText(fileNameOf(piecePath(folder_, pieceName_, pieces, numbering_, width))));
    }
    // The table holds only `found.chapters`, which can be fewer than chapterCount; the summary
    // then says how many are listed.
    if (found.chapterCount > static_cast<std::int64_t>(found.chapters.size())) {
        summary += QStringLiteral("（下面列出前 %1 个）").arg(found.chapters.size());
    }
    summary += choice;
    summary_->setText(summary);

    chapters_->setRowCount(static_cast<int>(found.chapters.size()));
    for (int row = 0; row < chapters_->rowCount(); ++row) {
        const Chapter& chapter = found.chapters[static_cast<std::size_t>(row)];
        const QString heading =
            (chapter.level == HeadingLevel::Volume ? QStringLiteral("【卷】") : QString()) +
            fromUtf8(chapter.heading);
        // The number cell is empty for a chapter without a number.
        const QStringList cells{chapter.number ? QString::number(*chapter.number) : QString(),
                                QString::number(chapter.line), sizeText(chapter.size), heading};
        for (int column = 0; column < cells.size(); ++column) {
            chapters_->setItem(row, column, new QTableWidgetItem(cells[column]));
        }
        chapters_->item(row, 3)->setToolTip(heading);  // whole, however narrow the column
    }
    // Each column as wide as its widest value, wherever in the list it is
    // (the view would measure only the rows in sight); the headings take
    // the rest.
    const QFontMetrics metrics = chapters_->fontMetrics();
    const int padding = 2 * metrics.horizontalAdvance(QLatin1Char('0'));
    for (int column = 0; column < 3; ++column) {
        int widest = metrics.horizontalAdvance(chapters_->horizontalHeaderItem(column)->text());
        for (int row = 0; row < chapters_->rowCount(); ++row) {
            widest =
                std::max(widest, metrics.horizontalAdvance(chapters_->item(row, column)->text()));
        }
        chapters_->setColumnWidth(column, widest + padding);
    }
    notes = notesOf(found);
    // Headings without numbers (楔子, a pattern without a group) cannot
    // be said to run in order.
    const bool numbered =
        std::any_of(found.chapters.begin(), found.chapters.end(),
                    [](const Chapter& c) { return c.number || c.unreadableNumber; });
    // The notes come first when there are any; otherwise the message depends on whether any
    // chapter had a number, readable or not.
    notes_->setPlainText(
        !notes.isEmpty() ? notes.join(QLatin1Char('\n'))
        : numbered       ? QStringLiteral("编号连贯，没有要留意的地方。")
                   : QStringLiteral("标题没有编号，无从查看顺序；没有别的要留意的地方。"));
}

}  // namespace juanzhi::ui
