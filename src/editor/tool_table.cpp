/*
 * Checks a raw tag against toolTable's rows before casting it to a tool.
 */
#include "editor/tool_table.h"

namespace quorvel {

std::optional<ToolKind> toolKindFromRaw(int raw) {
    if (raw < 0 || raw >= static_cast<int>(toolTable.size())) {
        return std::nullopt;
    }
    return static_cast<ToolKind>(raw);
}

}  // namespace quorvel
