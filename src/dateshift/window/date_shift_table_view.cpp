#include "dateshift/window/date_shift_table_view.h"

#include "dateshift/window/date_shift_cell_delegate.h"
#include "dateshift/window/date_shift_rows.h"

#include <QHeaderView>

namespace quorvel {
namespace {

constexpr int fixedRowHeight = 22;
constexpr int minimumColumnWidth = 80;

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
}

void DateShiftTableView::sizeColumns() {
    for (std::size_t column = 0; column < dateShiftColumns.size(); ++column)
        setColumnWidth(static_cast<int>(column), dateShiftColumns[column].width);
}

}  // namespace quorvel
