#pragma once

#include <QSortFilterProxyModel>

#include <cstddef>
#include <vector>

namespace quorvel {

class DateShiftTableModel;

// The order the table shows: by name at first, in natural order (IMG_2 before IMG_10), and by
// the column whose header the user clicks. Dates sort by the dates themselves, not their texts,
// so that a new-date column sorts as its old one and the order never depends on the offset.
// Only the view is sorted; the list of files keeps its order.
class DateShiftSortProxy : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit DateShiftSortProxy(DateShiftTableModel* rows, QObject* parent = nullptr);

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    const DateShiftTableModel* rows;
    // Each row's place among the names, worked out once per reading of the files: comparing
    // through the locale's collation is too slow to repeat at every step of a large sort.
    mutable std::vector<std::size_t> nameRanks;
};

}  // namespace quorvel
