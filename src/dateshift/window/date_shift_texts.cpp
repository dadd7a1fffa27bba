/*
 * Turns the Date Shift window's counts, settings and results into the lines and alerts it shows.
 * Failed files are listed through one shared builder: ExifTool's message first, then up to five
 * named files, then a count of the rest. Each file name is shortened to one line of at most 60
 * bytes plus an ellipsis, cut only between UTF-8 characters. The apply checks are tried in a fixed
 * order, and the first that fails gives the only reason shown.
 */
#include "dateshift/window/date_shift_texts.h"

#include <algorithm>

namespace quorvel::DateShiftTexts {

namespace {

// How many failed files the alert names; the rest are counted.
constexpr std::size_t namedFailures = 5;
// Names longer than this many bytes keep 30 bytes from each end around an ellipsis.
constexpr std::size_t longestShownName = 60;

// UTF-8 continuation bytes have the form 10xxxxxx, so masking the top two bits with 0xC0 and
// comparing with 0x80 finds them.
bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// A file's name as one short line: line breaks and other control characters become "?", and a
// very long name loses its middle.
std::string shownName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    // Without a slash the whole path is the name; a path ending in a slash gives an empty name.
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    for (char& c : name) {
        // The unsigned cast keeps the bytes of multibyte UTF-8 characters at 0x80 and above, so
        // they are left alone and only ASCII control bytes and DEL are replaced.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    if (name.size() <= longestShownName) return name;
    // For a 100-byte name, head is 30 and tail is 70. If byte 30 or byte 70 sits inside a
    // character, the loops move the cut to that character's edge so no half character is kept.
    std::size_t head = longestShownName / 2;
    std::size_t tail = name.size() - longestShownName / 2;
    while (head > 0 && isContinuationByte(name[head])) --head;
    while (tail < name.size() && isContinuationByte(name[tail])) ++tail;
    return name.substr(0, head) + "…" + name.substr(tail);
}

// ExifTool's message, then the counts with the first few failed files named, each with its reason,
// and the rest as "and N more"; nothing when all went well.
std::optional<std::string> failureAlert(const std::optional<std::string>& exifError, const std::string& done,
                                        std::int64_t failed, const std::vector<DateShiftFailure>& failures) {
    // With no ExifTool message the text starts empty. The blank line below is added only when a
    // message came first.
    std::string text = exifError.value_or("");
    if (failed > 0) {
        if (!text.empty()) text += "\n\n";
        text += done;
        text += ", ";
        text += std::to_string(failed);
        text += " failed:";
        // With 8 failed and 8 listed, 5 are named and the line below says "and 3 more". The
        // remainder is counted from `failed`, not from the size of the list.
        const std::size_t named = std::min(failures.size(), namedFailures);
        // Appended piece by piece: GCC 12 at -O3 mistakes "literal" + string for an overlapping copy.
        for (std::size_t i = 0; i < named; ++i) {
            text += '\n';
            text += shownName(failures[i].path);
            text += " — ";
            text += failures[i].reason;
        }
        if (failed > static_cast<std::int64_t>(named)) {
            text += "\nand ";
            text += std::to_string(failed - static_cast<std::int64_t>(named));
            text += " more";
        }
    }
    // There is no alert when there is neither a message nor a failure.
    if (text.empty()) return std::nullopt;
    return text;
}

}  // namespace

std::string count(std::size_t files) {
    // This is singular only for exactly one file.
    return std::to_string(files) + (files == 1 ? " file" : " files") + " — drop more here";
}

std::string added(std::size_t paths) {
    return "Added " + std::to_string(paths) + ". Live preview updates as you change the offset.";
}

std::string couldNotRead(std::size_t files) { return "Could not read " + std::to_string(files) + " file(s)."; }

std::string livePreview(std::size_t files, const DateShiftOffset& offset, const DateShiftTargets& targets) {
    return std::to_string(files) + " files — live preview " + offset.display() + " → " + targets.summary();
}

std::optional<std::string> applyRefusal(std::size_t files, const EmbeddedGaps& gaps, const DateShiftOffset& offset,
                                        const DateShiftTargets& targets, bool exiftoolFound) {
    // The checks run in this order and the first that matches is the one reported. For example,
    // with no files and no timestamp ticked, only "Select or drop files first." is shown.
    if (files == 0) return selectFilesFirst;
    if (targets == DateShiftTargets{}) return pickATimestamp;
    if (offset == DateShiftOffset{}) return "Offset is zero — nothing to do.";
    if (targets.embedded && !exiftoolFound) {
        return "Embedded media dates need ExifTool, which is not installed. Install the libimage-exiftool-perl "
               "package, or uncheck that box to shift file timestamps only.";
    }
    // This applies when no listed file would change, because each lacks the embedded date that the
    // chosen targets need.
    if (gaps.leftAlone == files) return noEmbeddedDate;
    return std::nullopt;
}

std::string confirmation(std::size_t files, const EmbeddedGaps& gaps, const DateShiftOffset& offset, bool embedded) {
    // Files left alone are not counted among those shifted. For example, 10 files with 3 left
    // alone gives "Shift 7 file(s)".
    std::string text = "Shift " + std::to_string(files - gaps.leftAlone) + " file(s) by " + offset.display() + "?";
    if (!embedded) return text;
    text += "\n\nEmbedded Date taken / Media created will also shift (this is the date photo and video apps show "
            "for camera photos and video).";
    if (gaps.fileDatesOnly > 0) {
        text += "\n\n";
        text += std::to_string(gaps.fileDatesOnly);
        text += " file(s) without an embedded date: only their file dates will shift.";
    }
    if (gaps.leftAlone > 0) {
        text += "\n\n";
        text += std::to_string(gaps.leftAlone);
        text += " file(s) without an embedded date will be left alone.";
    }
    return text;
}

std::optional<std::string> applyAlert(const DateShiftApplyResult& result) {
    // The done part reads like "12 updated", followed by ", 3 failed:" when some failed.
    return failureAlert(result.exifError, std::to_string(result.updated) + " updated", result.failed, result.failures);
}

std::string undoConfirmation(const DateChangeRecord& record) {
    const std::string files = std::to_string(record.files.size()) + " file(s)";
    // A set-to-embedded change has no offset to show, so only its kind is named.
    if (record.kind == DateChangeKind::setToEmbedded)
        return "Put back the dates of " + files + " as they were before they were set to the embedded date?";
    std::string text = "Put back the dates of " + files + " as they were before the shift by " +
                       offsetOfSeconds(record.offsetSeconds).display() + "?";
    if (record.targets.embedded) {
        // For an offset of 3600 seconds, this shows the display of −3600 seconds.
        text += "\n\nEmbedded Date taken / Media created will shift back by " +
                offsetOfSeconds(-record.offsetSeconds).display() + ".";
    }
    return text;
}

std::optional<std::string> undoAlert(const DateChangeUndoResult& result) {
    std::vector<DateShiftFailure> failures;
    // The failed count is the size of this list, so "and N more" counts only the failed files
    // beyond the five named.
    for (const UndoneFile& file : result.files) {
        if (file.outcome == UndoOutcome::failed) failures.push_back({file.path, file.reason});
    }
    return failureAlert(result.exifError, std::to_string(result.count(UndoOutcome::putBack)) + " put back",
                        static_cast<std::int64_t>(failures.size()), failures);
}

std::string journalNotWritten(const std::string& reason) {
    return "Nothing was changed: the record that lets Undo Date Change put the dates back could not be written (" +
           reason + ").";
}

}  // namespace quorvel::DateShiftTexts
