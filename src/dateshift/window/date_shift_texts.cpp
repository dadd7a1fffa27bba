#include "dateshift/window/date_shift_texts.h"

#include <algorithm>

namespace quorvel::DateShiftTexts {

namespace {

// How many failed files the alert names; the rest are counted.
constexpr std::size_t namedFailures = 5;
constexpr std::size_t longestShownName = 60;

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// A file's name as one short line: line breaks and other control characters become "?", and a
// very long name loses its middle.
std::string shownName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    for (char& c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    if (name.size() <= longestShownName) return name;
    std::size_t head = longestShownName / 2;
    std::size_t tail = name.size() - longestShownName / 2;
    while (head > 0 && isContinuationByte(name[head])) --head;
    while (tail < name.size() && isContinuationByte(name[tail])) ++tail;
    return name.substr(0, head) + "…" + name.substr(tail);
}

}  // namespace

std::string count(std::size_t files) {
    return std::to_string(files) + (files == 1 ? " file" : " files") + " — drop more here";
}

std::string added(std::size_t paths) {
    return "Added " + std::to_string(paths) + ". Live preview updates as you change the offset.";
}

std::string couldNotRead(std::size_t files) { return "Could not read " + std::to_string(files) + " file(s)."; }

std::string livePreview(std::size_t files, const DateShiftOffset& offset, const DateShiftTargets& targets) {
    return std::to_string(files) + " files — live preview " + offset.display() + " → " + targets.summary();
}

std::optional<std::string> applyRefusal(std::size_t files, const DateShiftOffset& offset, const DateShiftTargets& targets,
                                        bool exiftoolFound) {
    if (files == 0) return selectFilesFirst;
    if (targets == DateShiftTargets{}) return pickATimestamp;
    if (offset == DateShiftOffset{}) return "Offset is zero — nothing to do.";
    if (targets.embedded && !exiftoolFound) {
        return "Embedded media dates need ExifTool, which is not installed. Install the libimage-exiftool-perl "
               "package, or uncheck that box to shift file timestamps only.";
    }
    return std::nullopt;
}

std::string confirmation(std::size_t files, const DateShiftOffset& offset, bool embedded) {
    std::string text = "Shift " + std::to_string(files) + " file(s) by " + offset.display() + "?";
    if (embedded) {
        text += "\n\nEmbedded Date taken / Media created will also shift (this is the date photo and video apps show "
                "for camera photos and video).";
    }
    return text;
}

std::optional<std::string> applyAlert(const DateShiftApplyResult& result) {
    std::string text = result.exifError.value_or("");
    if (result.failed > 0) {
        if (!text.empty()) text += "\n\n";
        text += std::to_string(result.updated) + " updated, " + std::to_string(result.failed) + " failed:";
        const std::size_t named = std::min(result.failures.size(), namedFailures);
        // Appended piece by piece: GCC 12 at -O3 mistakes "literal" + string for an overlapping copy.
        for (std::size_t i = 0; i < named; ++i) {
            text += '\n';
            text += shownName(result.failures[i].path);
            text += " — ";
            text += result.failures[i].reason;
        }
        if (result.failed > static_cast<std::int64_t>(named)) {
            text += "\nand ";
            text += std::to_string(result.failed - static_cast<std::int64_t>(named));
            text += " more";
        }
    }
    if (text.empty()) return std::nullopt;
    return text;
}

}  // namespace quorvel::DateShiftTexts
