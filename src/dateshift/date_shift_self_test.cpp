#include "date_shift_self_test.h"

namespace quorvel::DateShiftSelfTest {

int run(std::ostream& out) {
    out << "Date Shift self-test is not built yet\n";
    return 1;
}

}  // namespace quorvel::DateShiftSelfTest
