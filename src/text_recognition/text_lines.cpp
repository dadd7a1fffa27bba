#include "text_recognition/text_lines.h"

#include <algorithm>

namespace quorvel {

std::string joinedLines(const std::vector<ReadLine>& lines) {
    // The tallest line has the font's ascenders and descenders: a line without them, such as "ok", is
    // shorter than the rows lines follow each other in.
    int height = 1;
    for (const ReadLine& line : lines) {
        height = std::max(height, line.bottom - line.top);
    }
    std::string text;
    const ReadLine* previous = nullptr;
    for (const ReadLine& line : lines) {
        if (previous != nullptr) {
            text += '\n';
            // Lines lie a little more than their height apart; each empty row between two adds about
            // that much again.
            for (int emptyRows = (line.top - previous->bottom) * 10 / (height * 13); emptyRows > 0; --emptyRows) {
                text += '\n';
            }
        }
        text += line.text;
        previous = &line;
    }
    return text;
}

}  // namespace quorvel
