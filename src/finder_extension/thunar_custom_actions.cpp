/*
 * Edits the text of Thunar's custom-actions list without parsing it as XML. An action counts as
 * ours when its element holds the "<unique-id>quorvel-" prefix. withoutQuorvelActions cuts those
 * elements out, taking their whole lines when they stand alone. withQuorvelActions does that first
 * and then inserts the tab-indented block before the last "</actions>", so installing again
 * replaces the old actions rather than duplicating them.
 */
#include "finder_extension/thunar_custom_actions.h"

namespace quorvel::thunar_custom_actions {
namespace {

constexpr std::string_view changeDateId = "<unique-id>quorvel-change-date</unique-id>";
constexpr std::string_view takeScreenshotId = "<unique-id>quorvel-take-screenshot</unique-id>";
constexpr std::string_view ourIdPrefix = "<unique-id>quorvel-";
constexpr std::string_view actionEnd = "</action>";

// Where the next "<action>" or "<action ...>" element starts, from `from` on.
std::size_t findActionStart(std::string_view document, std::size_t from) {
    for (auto at = document.find("<action", from); at != std::string_view::npos; at = document.find("<action", at + 1)) {
        // Seven is the length of "<action". The character after it must end the tag name, so
        // "<actions>" is skipped while "<action>" or "<action name=...>" matches.
        const std::size_t next = at + 7;
        if (next < document.size() && (document[next] == '>' || document[next] == ' ' || document[next] == '\t' ||
                                       document[next] == '\n' || document[next] == '\r')) {
            return at;
        }
    }
    return std::string_view::npos;
}

// Widens [begin, end) to whole lines when the element stands alone on its lines, so removal
// leaves no blank line behind.
void widenToLines(std::string_view document, std::size_t& begin, std::size_t& end) {
    std::size_t lineStart = begin;
    while (lineStart > 0 && (document[lineStart - 1] == ' ' || document[lineStart - 1] == '\t')) --lineStart;
    // If anything other than spaces or tabs comes before the element on its line, the range is
    // left unchanged.
    if (lineStart != 0 && document[lineStart - 1] != '\n') return;
    std::size_t lineEnd = end;
    while (lineEnd < document.size() && (document[lineEnd] == ' ' || document[lineEnd] == '\t' || document[lineEnd] == '\r')) ++lineEnd;
    if (lineEnd < document.size() && document[lineEnd] != '\n') return;
    begin = lineStart;
    // For "\n  <action>…</action>\n" the range grows from the two spaces through the newline after
    // the element, so the whole line disappears.
    end = lineEnd < document.size() ? lineEnd + 1 : lineEnd;
}

std::string indented(std::string_view text) {
    std::string result;
    bool lineStart = true;
    for (const char c : text) {
        // Empty lines get no tab, so no trailing whitespace is added.
        if (lineStart && c != '\n') result += '\t';
        result += c;
        lineStart = c == '\n';
    }
    return result;
}

}  // namespace

bool hasQuorvelActions(std::string_view document) {
    return document.find(changeDateId) != std::string_view::npos && document.find(takeScreenshotId) != std::string_view::npos;
}

std::optional<std::string> withQuorvelActions(std::string_view document, std::string_view actions) {
    std::string result = withoutQuorvelActions(document);
    const auto closing = result.rfind("</actions>");
    if (closing == std::string::npos) return std::nullopt;
    std::size_t insertAt = closing;
    while (insertAt > 0 && (result[insertAt - 1] == ' ' || result[insertAt - 1] == '\t')) --insertAt;
    std::string block = indented(actions);
    // When "<actions></actions>" sits on one line, the block is opened with a newline.
    if (insertAt == 0 || result[insertAt - 1] != '\n') block.insert(block.begin(), '\n');
    if (!block.ends_with('\n')) block += '\n';
    result.insert(insertAt, block);
    return result;
}

std::string withoutQuorvelActions(std::string_view document) {
    std::string result;
    std::size_t copiedUpTo = 0;
    for (std::size_t start = findActionStart(document, 0); start != std::string_view::npos;) {
        // "</actions>" never matches here because an 's' follows "</action". When no closing tag
        // is left, the loop stops and the rest is copied unchanged.
        const auto close = document.find(actionEnd, start);
        if (close == std::string_view::npos) break;
        std::size_t end = close + actionEnd.size();
        const std::string_view element = document.substr(start, end - start);
        // The next start is looked up from the element's own end, before widening moves that end.
        const std::size_t next = findActionStart(document, end);
        if (element.find(ourIdPrefix) != std::string_view::npos) {
            std::size_t begin = start;
            widenToLines(document, begin, end);
            result.append(document.substr(copiedUpTo, begin - copiedUpTo));
            copiedUpTo = end;
        }
        start = next;
    }
    result.append(document.substr(copiedUpTo));
    return result;
}

}  // namespace quorvel::thunar_custom_actions
