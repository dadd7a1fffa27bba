#include "editor/tool_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace quorvel {
namespace {

// Kinds are stored in saved annotations by their raw value; the tools create each of them once.
TEST(ToolTable, EveryAnnotationKindHasExactlyOneToolAndSelectCreatesNone) {
    std::multiset<int> created;
    for (const ToolTraits& row : toolTable) {
        if (row.creates) {
            created.insert(static_cast<int>(*row.creates));
        }
    }
    std::set<int> kinds;
    for (int raw = -1; raw <= static_cast<int>(toolTable.size()); ++raw) {
        if (const auto kind = Annotation::kindFromRaw(raw)) {
            kinds.insert(static_cast<int>(*kind));
            EXPECT_EQ(created.count(raw), 1u) << raw;
        }
    }
    EXPECT_EQ(created.size(), kinds.size());
    EXPECT_EQ(kindForTool(ToolKind::select), std::nullopt);
}

// Buttons and menu items carry a tool as its tag: every row's tag names it, and nothing else names one.
TEST(ToolTable, TagsNameTheirToolsAndNothingOutsideTheTable) {
    for (const ToolTraits& row : toolTable) {
        EXPECT_EQ(toolKindFromRaw(static_cast<int>(row.tool)), row.tool) << row.name;
    }
    EXPECT_EQ(toolKindFromRaw(-1), std::nullopt);
    EXPECT_EQ(toolKindFromRaw(static_cast<int>(toolTable.size())), std::nullopt);
}

// A shared name, symbol, digit or menu key would make one tool unreachable or two look alike.
TEST(ToolTable, NamesSymbolsDigitsAndMenuKeysAreEachToolsOwn) {
    std::set<std::string> names, symbols, shortcuts;
    std::set<char> digits;
    for (const ToolTraits& row : toolTable) {
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
        EXPECT_TRUE(symbols.insert(row.symbol).second) << row.symbol;
        EXPECT_TRUE(digits.insert(row.digit).second) << row.name;
        EXPECT_TRUE(shortcuts.insert(row.menuShortcut).second) << row.menuShortcut;
        EXPECT_TRUE(row.digit >= '0' && row.digit <= '9') << row.name;
    }
}

}  // namespace
}  // namespace quorvel
