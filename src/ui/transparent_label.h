#pragma once

#include <QColor>
#include <QLabel>

namespace juanzhi::ui {

// A one-line label without background whose changes of text and colour are
// painted at once, so counts visibly advance while a batch runs. A text
// wider than the label is drawn narrower, never cut: the count labels are
// three or four digits wide, and batches run to six.
class TransparentLabel : public QLabel {
    Q_OBJECT

  public:
    TransparentLabel(const QString& text, QWidget* parent);

    void showText(const QString& text);
    void showColour(const QColor& colour);
    QColor textColour() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace juanzhi::ui
