#pragma once

#include <string>
#include <vector>

namespace quorvel {

// A line of text as read, with its top and bottom rows in the picture.
struct ReadLine {
    std::string text;
    int top = 0;
    int bottom = 0;
};

// The lines in reading order, one to a line, with an empty line for each empty row of lines the picture
// shows between two of them, and none elsewhere.
std::string joinedLines(const std::vector<ReadLine>& lines);

}  // namespace quorvel
