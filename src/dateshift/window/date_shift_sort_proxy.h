#pragma once

#include <QSortFilterProxyModel>

namespace quorvel {

class DateShiftTableModel;

// The order the table shows when the user sorts by a column: by the dates themselves, not their
// texts, so that a new-date column sorts as its old one and the order never depends on the offset.
// Only the view is sorted; the list of files keeps its order.
class DateShiftSortProxy : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit DateShiftSortProxy(DateShiftTableModel* rows, QObject* parent = nullptr);

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    const DateShiftTableModel* rows;
};

}  // namespace quorvel
