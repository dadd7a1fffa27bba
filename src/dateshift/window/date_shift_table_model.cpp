/*
 * Holds the rows and the current preview, and computes each cell's text, tooltip and dimmed state
 * from them only when a view asks. setRows resets the model, while setPreview and
 * setEmbeddedMatchPreview change just the preview state and mark every cell as changed, so the
 * texts are worked out again at the next repaint. The embeddedMatch flag picks between cellText
 * and embeddedMatchCellText, and between the usual gap rules and the one for matching the embedded
 * date.
 */
#include "dateshift/window/date_shift_table_model.h"

#include "dateshift/window/embedded_match_rows.h"

namespace quorvel {
namespace {

// Built from pointer and length, because a string_view need not end in a null character.
QString fromView(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

void DateShiftTableModel::setRows(std::vector<DateShiftRow> rows) {
    // The reset brackets the swap so that views drop every index into the old rows.
    beginResetModel();
    tableRows = std::move(rows);
    endResetModel();
}

void DateShiftTableModel::setPreview(const DateShiftOffset& offset, const DateShiftTargets& targets) {
    previewOffset = offset;
    previewTargets = targets;
    // Clearing the flag leaves the embedded-match mode, as the header says setPreview does.
    embeddedMatch = false;
    previewChanged();
}

void DateShiftTableModel::setEmbeddedMatchPreview(const DateShiftTargets& targets) {
    // The offset is kept from before but is not read while embeddedMatch is on.
    previewTargets = targets;
    embeddedMatch = true;
    previewChanged();
}

void DateShiftTableModel::previewChanged() {
    // Selection and scroll position stay; only the painted cells are asked again.
    if (!tableRows.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole, Qt::ToolTipRole, dimmedRole});
}

EmbeddedGap DateShiftTableModel::gapOf(const DateShiftRow& row) const {
    // Setting file dates to the embedded date leaves a file without one alone, whatever is ticked.
    if (embeddedMatch) return row.snapshot.embedded.value ? EmbeddedGap::none : EmbeddedGap::leftAlone;
    return embeddedGap(row, previewTargets);
}

int DateShiftTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(tableRows.size());
}

int DateShiftTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(dateShiftColumns.size());
}

QVariant DateShiftTableModel::data(const QModelIndex& index, int role) const {
    // Only three roles are answered; any other role, or an index out of range, gets an empty
    // variant.
    if ((role != Qt::DisplayRole && role != Qt::ToolTipRole && role != dimmedRole) || !index.isValid() ||
        index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const auto& row = tableRows[static_cast<std::size_t>(index.row())];
    const std::string_view id = dateShiftColumns[static_cast<std::size_t>(index.column())].id;
    // The dimmed state depends only on the row, so every cell of a row agrees.
    if (role == dimmedRole) return gapOf(row) != EmbeddedGap::none;
    if (role == Qt::ToolTipRole) {
        // Why the row is greyed, and why a new date cannot be written.
        QStringList reasons;
        if (const std::string_view reason = embeddedGapReason(gapOf(row)); !reason.empty()) reasons << fromView(reason);
        // Write warnings come from the offset, which the embedded-match preview does not apply, so
        // they are left out there.
        if (!embeddedMatch) {
            if (const std::string_view warning = cellWarning(id, row, previewOffset, previewTargets); !warning.empty())
                reasons << fromView(warning);
        }
        // A null variant means no tooltip at all, rather than an empty one.
        return reasons.isEmpty() ? QVariant() : QVariant(reasons.join(QLatin1Char('\n')));
    }
    if (embeddedMatch) return QString::fromStdString(embeddedMatchCellText(id, row, previewTargets));
    return QString::fromStdString(cellText(id, row, previewOffset, previewTargets));
}

QVariant DateShiftTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal display headers get a title; row headers and other roles get nothing.
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    return fromView(dateShiftColumns[static_cast<std::size_t>(section)].title);
}

}  // namespace quorvel
