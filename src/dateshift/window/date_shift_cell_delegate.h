#pragma once

#include <QFont>
#include <QStyledItemDelegate>

namespace quorvel {

// Draws each cell as one line of 11-point text with digits of equal width, so that dates line up
// from row to row, 4 points in from both sides and shortened in the middle when it does not fit;
// a shortened cell shows its whole text as a tooltip.
class DateShiftCellDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int inset = 4;

    explicit DateShiftCellDelegate(QObject* parent = nullptr);

    const QFont& font() const { return cellFont; }
    // The cell width that shows `text` whole.
    int widthFor(const QString& text) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    QFont cellFont;
};

}  // namespace quorvel
