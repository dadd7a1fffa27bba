#pragma once

#include "editor/annotation.h"

#include <array>
#include <cstddef>
#include <optional>

namespace quorvel {

// The editor's tools, in toolbar order; a tool's value is its row in `toolTable`, and the tag its
// button and menu item carry.
enum class ToolKind : int { select, rectangle, ellipse, line, arrow, text, pixelate, blur, highlighter, stepNumber };

// Everything the windows need to know of a tool.
struct ToolTraits {
    ToolKind tool;
    std::optional<Annotation::Kind> creates;  // none for the select tool
    const char* name;                         // as the tool picker and the Tools menu show it
    const char* symbol;                       // its SVG among the program's resources
    char digit;                               // the key that picks it in the editor
    // Portable key text for the Tools menu; Ctrl with 9 and 0 belongs to the zoom, so the last two
    // tools take their initials.
    const char* menuShortcut;
    bool offersLineWidth;  // the outlined shapes, and the select tool for the shape it picked
    bool sizedByFont;
};

inline constexpr std::array<ToolTraits, 10> toolTable{{
    {ToolKind::select, std::nullopt, "Select", "tool-select", '1', "Ctrl+1", true, false},
    {ToolKind::rectangle, Annotation::Kind::rectangle, "Rectangle", "tool-rectangle", '2', "Ctrl+2", true, false},
    {ToolKind::ellipse, Annotation::Kind::ellipse, "Ellipse", "tool-ellipse", '3', "Ctrl+3", true, false},
    {ToolKind::line, Annotation::Kind::line, "Line", "tool-line", '4', "Ctrl+4", true, false},
    {ToolKind::arrow, Annotation::Kind::arrow, "Arrow", "tool-arrow", '5', "Ctrl+5", true, false},
    {ToolKind::text, Annotation::Kind::text, "Text", "tool-text", '6', "Ctrl+6", false, true},
    {ToolKind::pixelate, Annotation::Kind::pixelate, "Pixelate", "tool-pixelate", '7', "Ctrl+7", false, false},
    {ToolKind::blur, Annotation::Kind::blur, "Blur", "tool-blur", '8', "Ctrl+8", false, false},
    {ToolKind::highlighter, Annotation::Kind::highlighter, "Highlighter", "tool-highlighter", '9', "Ctrl+Shift+H",
     false, false},
    {ToolKind::stepNumber, Annotation::Kind::stepNumber, "Step Number", "tool-step-number", '0', "Ctrl+Shift+N",
     false, true},
}};

constexpr bool rowsFollowTheToolOrder() {
    for (std::size_t row = 0; row < toolTable.size(); ++row) {
        if (static_cast<std::size_t>(toolTable[row].tool) != row) {
            return false;
        }
    }
    return true;
}
static_assert(rowsFollowTheToolOrder(), "a tool's row in toolTable is its value");

constexpr const ToolTraits& traitsOf(ToolKind tool) { return toolTable[static_cast<std::size_t>(tool)]; }

// The tool a button's or menu item's tag names; none for a tag out of range.
std::optional<ToolKind> toolKindFromRaw(int raw);

// The kind a drawing tool creates; none for the select tool.
inline std::optional<Annotation::Kind> kindForTool(ToolKind tool) { return traitsOf(tool).creates; }

}  // namespace quorvel
