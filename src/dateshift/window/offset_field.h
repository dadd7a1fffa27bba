#pragma once

#include <cstdint>

class QLineEdit;

namespace quorvel {

// Makes `field` a field for one part of the offset: "0" to start with, right-aligned, whole
// numbers from −99999 to 99999 only. Leaving the field writes its value back in plain form, so a
// lone "-" becomes "0".
void configureNumeric(QLineEdit& field);

// The field's value; text that is not yet a number, such as a lone "-" or nothing, counts as 0.
std::int64_t numericValue(const QLineEdit& field);

}  // namespace quorvel
