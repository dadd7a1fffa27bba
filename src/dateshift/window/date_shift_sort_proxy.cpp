#include "dateshift/window/date_shift_sort_proxy.h"

#include "dateshift/window/date_shift_table_model.h"

#include <algorithm>
#include <cctype>

namespace quorvel {
namespace {

bool caselessLess(const std::string& left, const std::string& right) {
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) < std::tolower(static_cast<unsigned char>(b));
    });
}

}  // namespace

DateShiftSortProxy::DateShiftSortProxy(DateShiftTableModel* rows, QObject* parent)
    : QSortFilterProxyModel(parent), rows(rows) {
    setSourceModel(rows);
    // A preview changes every new date by the same amount, which leaves the order as it is: the rows
    // are not sorted again on each keystroke.
    setDynamicSortFilter(false);
}

bool DateShiftSortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const FileDateSnapshot& a = rows->rows()[static_cast<std::size_t>(left.row())].snapshot;
    const FileDateSnapshot& b = rows->rows()[static_cast<std::size_t>(right.row())].snapshot;
    const std::string_view id = dateShiftColumns[static_cast<std::size_t>(left.column())].id;
    if (id == "file") return caselessLess(a.name, b.name);
    // A file without an embedded date sorts before every dated one.
    if (id == "finder" || id == "finderNew") return a.embedded.value < b.embedded.value;
    if (id == "created" || id == "createdNew") return a.created < b.created;
    return a.modified < b.modified;
}

}  // namespace quorvel
