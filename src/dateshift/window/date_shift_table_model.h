#pragma once

#include "dateshift/date_shift_offset.h"
#include "dateshift/window/date_shift_rows.h"

#include <QAbstractTableModel>

#include <vector>

namespace quorvel {

// The listed files with their dates now and, under the chosen offset and targets, afterwards.
class DateShiftTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    // True for a row none of whose embedded date can change, shown greyed; its tooltip says why.
    static constexpr int dimmedRole = Qt::UserRole;

    const std::vector<DateShiftRow>& rows() const { return tableRows; }
    // Replaces every row, as after the files were read again.
    void setRows(std::vector<DateShiftRow> rows);
    // Changes what the new-date columns show; the files are not read again.
    void setPreview(const DateShiftOffset& offset, const DateShiftTargets& targets);
    // The new-date columns show the chosen dates set to each file's embedded date, until the
    // next setPreview.
    void setEmbeddedMatchPreview(const DateShiftTargets& targets);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void previewChanged();
    EmbeddedGap gapOf(const DateShiftRow& row) const;

    std::vector<DateShiftRow> tableRows;
    DateShiftOffset previewOffset;
    DateShiftTargets previewTargets;
    bool embeddedMatch = false;
};

}  // namespace quorvel
