#include "dateshift/window/date_shift_sort_proxy.h"

#include "dateshift/natural_order.h"
#include "dateshift/window/date_shift_table_model.h"

#include <QCollator>

#include <algorithm>
#include <numeric>
#include <optional>

namespace quorvel {
namespace {

// The locale's collation with numbers compared by value, where this system's collation can do
// that; in the C locale and without ICU it cannot, and the plain natural order serves instead.
std::optional<QCollator> numericCollator() {
    QCollator collator;
    if (collator.locale().language() == QLocale::C) return std::nullopt;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const QString two = QStringLiteral("IMG_2"), ten = QStringLiteral("img_10");
    if (collator.compare(two, ten) < 0 && collator.compare(ten, two) > 0) return collator;
    return std::nullopt;
}

std::vector<std::size_t> rankNames(const std::vector<DateShiftRow>& rows) {
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    const auto natural = [&](std::size_t a, std::size_t b) { return naturalLess(rows[a].snapshot.name, rows[b].snapshot.name); };
    if (const std::optional<QCollator> collator = numericCollator()) {
        std::vector<QString> names;
        names.reserve(rows.size());
        for (const DateShiftRow& row : rows) names.push_back(QString::fromStdString(row.snapshot.name));
        std::ranges::sort(order, [&](std::size_t a, std::size_t b) {
            const int order = collator->compare(names[a], names[b]);
            return order != 0 ? order < 0 : natural(a, b);
        });
    } else {
        std::ranges::sort(order, natural);
    }
    std::vector<std::size_t> ranks(rows.size());
    for (std::size_t place = 0; place < order.size(); ++place) ranks[order[place]] = place;
    return ranks;
}

}  // namespace

DateShiftSortProxy::DateShiftSortProxy(DateShiftTableModel* rows, QObject* parent)
    : QSortFilterProxyModel(parent), rows(rows) {
    setSourceModel(rows);
    // A preview changes every new date by the same amount, which leaves the order as it is: the rows
    // are not sorted again on each keystroke, only once they have been read again.
    setDynamicSortFilter(false);
    connect(rows, &QAbstractItemModel::modelAboutToBeReset, this, [this] { nameRanks.clear(); });
    connect(rows, &QAbstractItemModel::modelReset, this, [this] {
        if (sortColumn() >= 0) sort(sortColumn(), sortOrder());
    });
}

bool DateShiftSortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const auto leftRow = static_cast<std::size_t>(left.row()), rightRow = static_cast<std::size_t>(right.row());
    const FileDateSnapshot& a = rows->rows()[leftRow].snapshot;
    const FileDateSnapshot& b = rows->rows()[rightRow].snapshot;
    const std::string_view id = dateShiftColumns[static_cast<std::size_t>(left.column())].id;
    if (id == "file") {
        if (nameRanks.size() != rows->rows().size()) nameRanks = rankNames(rows->rows());
        return nameRanks[leftRow] < nameRanks[rightRow];
    }
    // A file without an embedded date sorts before every dated one.
    if (id == "finder" || id == "finderNew") return a.embedded.value < b.embedded.value;
    if (id == "created" || id == "createdNew") return a.created < b.created;
    return a.modified < b.modified;
}

}  // namespace quorvel
