#include "dateshift/window/offset_field.h"

#include "dateshift/date_shift_offset.h"

#include <QIntValidator>
#include <QLineEdit>

#include <algorithm>

namespace quorvel {
namespace {

constexpr int limit = static_cast<int>(offsetFieldLimit);

}  // namespace

void configureNumeric(QLineEdit& field) {
    field.setText(QStringLiteral("0"));
    field.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field.setValidator(new QIntValidator(-limit, limit, &field));
    QObject::connect(&field, &QLineEdit::editingFinished, &field,
                     [&field] { field.setText(QString::number(numericValue(field))); });
}

std::int64_t numericValue(const QLineEdit& field) {
    // Read the way the validator reads, so that whatever it let through (group separators
    // included) has the value it was admitted with.
    const QLocale locale = field.validator() != nullptr ? field.validator()->locale() : field.locale();
    bool ok = false;
    const qlonglong value = locale.toLongLong(field.text(), &ok);
    return ok ? std::clamp<std::int64_t>(value, -limit, limit) : 0;
}

}  // namespace quorvel
