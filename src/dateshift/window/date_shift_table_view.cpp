#include "dateshift/window/date_shift_table_view.h"

#include "dateshift/window/date_shift_cell_delegate.h"
#include "dateshift/window/date_shift_rows.h"

#include <QHeaderView>

#include <algorithm>

namespace quorvel {
namespace {

constexpr int fixedRowHeight = 22;
constexpr int minimumColumnWidth = 80;

// The longest texts a column's cells hold: a date, or a date followed by the longest kind of
// embedded date. Digits are of equal width, so any date serves.
QStringList longestTexts(std::string_view id) {
    const QString date = QStringLiteral("0000-00-00 00:00");
    if (id == "finder" || id == "finderNew") {
        return {date + QStringLiteral(" (Date taken)"), date + QStringLiteral(" (Media created)"),
                date + QStringLiteral(" (Content created)")};
    }
    if (id == "file") return {};
    return {date, QStringLiteral("(can't change)")};
}

}  // namespace

DateShiftTableView::DateShiftTableView(FileDropHandler onDrop, QWidget* parent)
    : FileDropTarget(std::move(onDrop), parent) {
    setItemDelegate(new DateShiftCellDelegate(this));
    setAlternatingRowColors(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    // Fixed row heights keep a list of thousands of files as cheap to lay out as a short one.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(fixedRowHeight);
    verticalHeader()->setDefaultSectionSize(fixedRowHeight);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setMinimumSectionSize(minimumColumnWidth);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setDragDropMode(QAbstractItemView::DropOnly);
    setDropIndicatorShown(false);
    setSortingEnabled(true);
}

void DateShiftTableView::setModel(QAbstractItemModel* rows) {
    FileDropTarget::setModel(rows);
    // The order of an import is the order the folders' entries happen to have on the disk, which
    // means nothing to the user; names do.
    sortByColumn(0, Qt::AscendingOrder);
}

void DateShiftTableView::sizeColumns() {
    const auto* cells = static_cast<const DateShiftCellDelegate*>(itemDelegate());
    for (std::size_t column = 0; column < dateShiftColumns.size(); ++column) {
        int width = dateShiftColumns[column].width;
        for (const QString& text : longestTexts(dateShiftColumns[column].id)) width = std::max(width, cells->widthFor(text));
        setColumnWidth(static_cast<int>(column), width);
    }
}

}  // namespace quorvel
