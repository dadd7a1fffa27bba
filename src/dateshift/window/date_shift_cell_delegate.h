#pragma once

#include <QFont>
#include <QStyledItemDelegate>

namespace quorvel {

// Draws each cell as one line of 11-point text with digits of equal width, so that dates line up
// from row to row, 4 points in from both sides and shortened where its column says when it does
// not fit; a greyed row's text is drawn as disabled text. The tooltip holds a shortened cell's
// whole text and whatever the model says about the cell.
class DateShiftCellDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int inset = 4;

    explicit DateShiftCellDelegate(QObject* parent = nullptr);

    const QFont& font() const { return cellFont; }
    // The cell width that shows `text` whole.
    int widthFor(const QString& text) const;
    // What a cell of `column` shows of `text` in `width`.
    QString shownText(const QString& text, int column, int width) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    QFont cellFont;
};

}  // namespace quorvel
