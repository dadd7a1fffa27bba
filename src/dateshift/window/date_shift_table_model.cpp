#include "dateshift/window/date_shift_table_model.h"

#include "dateshift/window/embedded_match_rows.h"

namespace quorvel {
namespace {

QString fromView(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

void DateShiftTableModel::setRows(std::vector<DateShiftRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void DateShiftTableModel::setPreview(const DateShiftOffset& offset, const DateShiftTargets& targets) {
    offset_ = offset;
    targets_ = targets;
    embeddedMatch_ = false;
    previewChanged();
}

void DateShiftTableModel::setEmbeddedMatchPreview(const DateShiftTargets& targets) {
    targets_ = targets;
    embeddedMatch_ = true;
    previewChanged();
}

void DateShiftTableModel::previewChanged() {
    // Selection and scroll position stay; only the painted cells are asked again.
    if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole, Qt::ToolTipRole});
}

int DateShiftTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int DateShiftTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(dateShiftColumns.size());
}

QVariant DateShiftTableModel::data(const QModelIndex& index, int role) const {
    if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) || !index.isValid() || index.row() >= rowCount() ||
        index.column() >= columnCount())
        return {};
    const auto& row = rows_[static_cast<std::size_t>(index.row())];
    const std::string_view id = dateShiftColumns[static_cast<std::size_t>(index.column())].id;
    if (embeddedMatch_) {
        if (role == Qt::ToolTipRole) return {};
        return QString::fromStdString(embeddedMatchCellText(id, row, targets_));
    }
    // A new date that cannot be written says why.
    if (role == Qt::ToolTipRole) {
        const std::string_view warning = cellWarning(id, row, offset_, targets_);
        return warning.empty() ? QVariant() : QVariant(fromView(warning));
    }
    return QString::fromStdString(cellText(id, row, offset_, targets_));
}

QVariant DateShiftTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    return fromView(dateShiftColumns[static_cast<std::size_t>(section)].title);
}

}  // namespace quorvel
