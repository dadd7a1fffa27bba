/*
 * Checks naturalLess as a strict ordering of file names. Each parameter case requires its first
 * name to come before its second and never the reverse. One test sorts a mixed camera folder with
 * it, and one checks that no name comes before itself. The cases cover runs of digits compared by
 * value (even past 64 bits), case and leading zeros being ignored, and byte order deciding when
 * names differ only in those.
 */
#include "dateshift/natural_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace quorvel {
namespace {

// One ordered pair; both strings are literals, so the pointers stay valid for the whole run.
struct OrderCase {
    const char* before;
    const char* after;
};

// Lets gtest name a failing case by its pair instead of printing raw pointers.
void PrintTo(const OrderCase& order, std::ostream* out) { *out << order.before << " < " << order.after; }

class NaturalOrder : public ::testing::TestWithParam<OrderCase> {};

// Both directions are asserted, so a comparison that answers true either way fails here even
// though it would pass a one-way check.
TEST_P(NaturalOrder, PutsTheFirstBeforeTheSecondAndNeverTheOtherWay) {
    const OrderCase& order = GetParam();
    EXPECT_TRUE(naturalLess(order.before, order.after)) << order.before << " before " << order.after;
    EXPECT_FALSE(naturalLess(order.after, order.before)) << order.after << " not before " << order.before;
}

INSTANTIATE_TEST_SUITE_P(Names, NaturalOrder,
                         ::testing::Values(OrderCase{"IMG_2.jpg", "IMG_10.jpg"},         // by value, not by digit
                                           OrderCase{"img_9.jpg", "IMG_10.jpg"},         // case does not count
                                           OrderCase{"a.jpg", "B.jpg"},
                                           OrderCase{"IMG_2.jpg", "IMG_2a.jpg"},         // a prefix comes first
                                           OrderCase{"IMG_007.jpg", "IMG_8.jpg"},        // leading zeros do not count
                                           OrderCase{"x99999999999999999999", "x100000000000000000000"},  // beyond 64 bits
                                           OrderCase{"clip 2 part 9", "clip 2 part 10"}, // every run of digits
                                           OrderCase{"IMG_2.jpg", "IMG_2.jpg~"},
                                           OrderCase{"2.jpg", "a.jpg"},                  // digits before letters
                                           // Equal but for case or zeros: the byte order decides.
                                           OrderCase{"IMG_2.jpg", "img_2.jpg"}, OrderCase{"IMG_02.jpg", "IMG_2.jpg"}));

// IMG_9.mov lands between 2 and 10 because the number decides before the extension is reached, and
// notes.txt comes last because n follows i once case is ignored.
TEST(NaturalOrderSort, SortsACameraFolderAsAFileManagerShowsIt) {
    std::vector<std::string> names{"IMG_10.JPG", "img_1.jpg", "IMG_2.jpg", "IMG_100.jpg", "notes.txt", "IMG_9.mov"};
    std::ranges::sort(names, naturalLess);
    EXPECT_EQ(names, (std::vector<std::string>{"img_1.jpg", "IMG_2.jpg", "IMG_9.mov", "IMG_10.JPG", "IMG_100.jpg", "notes.txt"}));
}

// The empty name and the zero-led 007 are included because the comparison must still give false
// for a name against itself.
TEST(NaturalOrderSort, IsIrreflexive) {
    for (const char* name : {"", "IMG_2.jpg", "007", "a"}) EXPECT_FALSE(naturalLess(name, name)) << name;
}

}  // namespace
}  // namespace quorvel
