#include "dateshift/window/date_shift_cell_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace quorvel {
namespace {

// Sizes in points are logical pixels, as everywhere in the program.
constexpr int textSize = 11;

bool digitsOfEqualWidth(const QFont& font) {
    const QFontMetricsF metrics(font);
    const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
    for (char digit = '1'; digit <= '9'; ++digit) {
        if (metrics.horizontalAdvance(QLatin1Char(digit)) != zero) return false;
    }
    return true;
}

// The desktop's own font where its digits already have equal widths (as in most sans fonts);
// otherwise the fixed-width system font, whose digits always do.
QFont tabularDigitsFont() {
    QFont font = QApplication::font();
    font.setPixelSize(textSize);
    font.setWeight(QFont::Normal);
    if (digitsOfEqualWidth(font)) return font;
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(textSize);
    return font;
}

}  // namespace

DateShiftCellDelegate::DateShiftCellDelegate(QObject* parent) : QStyledItemDelegate(parent), cellFont(tabularDigitsFont()) {}

void DateShiftCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QString text = cell.text;
    // The style draws the background, selection and focus; the text is drawn here, in its place.
    cell.text.clear();
    const QStyle* style = cell.widget != nullptr ? cell.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);

    const QRect area = cell.rect.adjusted(inset, 0, -inset, 0);
    const QPalette::ColorGroup group = !(cell.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (cell.state & QStyle::State_Active) ? QPalette::Active
                                                                             : QPalette::Inactive;
    const QPalette::ColorRole role = (cell.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
    painter->save();
    painter->setFont(cellFont);
    painter->setPen(cell.palette.color(group, role));
    painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(cellFont).elidedText(text, Qt::ElideMiddle, area.width()));
    painter->restore();
}

int DateShiftCellDelegate::widthFor(const QString& text) const { return QFontMetrics(cellFont).horizontalAdvance(text) + 2 * inset; }

QSize DateShiftCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    return {widthFor(index.data(Qt::DisplayRole).toString()), option.rect.height()};
}

bool DateShiftCellDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip) return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString text = index.data(Qt::DisplayRole).toString();
    if (widthFor(text) > option.rect.width()) {
        QToolTip::showText(event->globalPos(), text, view, option.rect);
    } else {
        QToolTip::hideText();
    }
    return true;
}

}  // namespace quorvel
