#pragma once

#include "editor/annotation.h"

namespace quorvel {

// The tools' names as the tool picker and the Tools menu show them.
inline const char* toolDescription(ToolKind tool) {
    switch (tool) {
    case ToolKind::select:
        return "Select";
    case ToolKind::rectangle:
        return "Rectangle";
    case ToolKind::ellipse:
        return "Ellipse";
    case ToolKind::line:
        return "Line";
    case ToolKind::arrow:
        return "Arrow";
    case ToolKind::text:
        return "Text";
    case ToolKind::pixelate:
        return "Pixelate";
    case ToolKind::blur:
        return "Blur";
    case ToolKind::highlighter:
        return "Highlighter";
    case ToolKind::stepNumber:
        return "Step Number";
    }
    return "";
}

}  // namespace quorvel
