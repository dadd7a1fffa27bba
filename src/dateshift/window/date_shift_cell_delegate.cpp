/*
 * Draws each table cell with the style's own background, selection and focus, then paints the text
 * itself in a font whose digits have equal widths. That font is chosen once, at construction, and
 * paint, widthFor and shownText all measure with it, so a width worked out for a column matches
 * what gets drawn. helpEvent asks shownText about the same inset-reduced width that paint uses,
 * which is how it knows whether a cell was shortened and whether its whole text belongs in the
 * tooltip.
 */
#include "dateshift/window/date_shift_cell_delegate.h"

#include "dateshift/window/date_shift_rows.h"
#include "dateshift/window/date_shift_table_model.h"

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

// Compares the advance of each digit from '1' to '9' with that of '0' and gives up at the first
// that differs; the comparison is exact, so any difference in a fraction of a pixel counts.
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
    // The size is forced to 11 pixels and the weight to normal, so a larger or bold desktop font
    // does not change how cells are measured; the fixed-width fallback gets the same pixel size
    // but keeps its own weight.
    QFont font = QApplication::font();
    font.setPixelSize(textSize);
    font.setWeight(QFont::Normal);
    if (digitsOfEqualWidth(font)) return font;
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(textSize);
    return font;
}

}  // namespace

// The font is picked here once; a later change of the application font does not reach cells until
// a new delegate is made.
DateShiftCellDelegate::DateShiftCellDelegate(QObject* parent) : QStyledItemDelegate(parent), cellFont(tabularDigitsFont()) {}

void DateShiftCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    // The text is kept before it is cleared; otherwise the style would draw it a second time, in
    // its own font and place.
    const QString text = cell.text;
    // The style draws the background, selection and focus; the text is drawn here, in its place.
    cell.text.clear();
    const QStyle* style = cell.widget != nullptr ? cell.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);

    // The area is the same width that helpEvent passes to shownText (the cell less 2 × inset), so
    // both agree on whether text was shortened.
    const QRect area = cell.rect.adjusted(inset, 0, -inset, 0);
    const bool selected = cell.state & QStyle::State_Selected;
    // A selected row is never dimmed, so its text keeps the highlighted colour and stays readable
    // against the selection.
    const bool dimmed = index.data(DateShiftTableModel::dimmedRole).toBool() && !selected;
    // Disabled when the view is disabled or the row is dimmed, else Active or Inactive depending
    // on whether the window is active.
    const QPalette::ColorGroup group = (!(cell.state & QStyle::State_Enabled) || dimmed) ? QPalette::Disabled
                                       : (cell.state & QStyle::State_Active)             ? QPalette::Active
                                                                                         : QPalette::Inactive;
    const QPalette::ColorRole role = selected ? QPalette::HighlightedText : QPalette::Text;
    painter->save();
    painter->setFont(cellFont);
    painter->setPen(cell.palette.color(group, role));
    painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter, shownText(text, index.column(), area.width()));
    painter->restore();
}

// A digit's width to spare: text drawn on a screen of another scale may come out a little wider
// than it measures here.
int DateShiftCellDelegate::widthFor(const QString& text) const {
    const QFontMetrics metrics(cellFont);
    // Example: text measuring 100 pixels with a '0' of 7 pixels gives 100 + 7 + 2 × 4 = 115.
    return metrics.horizontalAdvance(text) + metrics.horizontalAdvance(QLatin1Char('0')) + 2 * inset;
}

QString DateShiftCellDelegate::shownText(const QString& text, int column, int width) const {
    // A column outside dateShiftColumns falls back to shortening at the end.
    const bool inMiddle = column >= 0 && static_cast<std::size_t>(column) < dateShiftColumns.size() &&
                          dateShiftColumns[static_cast<std::size_t>(column)].elision == CellElision::middle;
    return QFontMetrics(cellFont).elidedText(text, inMiddle ? Qt::ElideMiddle : Qt::ElideRight, width);
}

QSize DateShiftCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Only the width comes from the text; the height given in the option is passed back unchanged.
    return {widthFor(index.data(Qt::DisplayRole).toString()), option.rect.height()};
}

bool DateShiftCellDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
    // Other help events, such as What's This, go to the base class untouched.
    if (event->type() != QEvent::ToolTip) return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString text = index.data(Qt::DisplayRole).toString();
    QStringList lines;
    if (shownText(text, index.column(), option.rect.width() - 2 * inset) != text) lines << text;
    if (const QString said = index.data(Qt::ToolTipRole).toString(); !said.isEmpty()) lines << said;
    // With nothing to say, any tooltip still showing from another cell is hidden; returning true
    // in both branches keeps the base class from showing the model's tooltip by itself.
    if (lines.isEmpty()) {
        QToolTip::hideText();
    } else {
        QToolTip::showText(event->globalPos(), lines.join(QLatin1Char('\n')), view, option.rect);
    }
    return true;
}

}  // namespace quorvel
