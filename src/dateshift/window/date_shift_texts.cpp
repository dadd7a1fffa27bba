#include "dateshift/window/date_shift_texts.h"

namespace quorvel::DateShiftTexts {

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
    if (files == 0) return "Select or drop files first.";
    if (targets == DateShiftTargets{}) return "Pick at least one timestamp to change.";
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

std::string done(const DateShiftApplyResult& result) {
    std::string text = "Done: " + std::to_string(result.updated) + " updated, " + std::to_string(result.failed) +
                       " failed. Refresh the file manager if a date looks stale.";
    if (result.creationUnchanged > 0) {
        text += " Created left unchanged on " + std::to_string(result.creationUnchanged) +
                " file(s): their file system cannot change it.";
    }
    return text;
}

std::optional<std::string> applyAlert(const DateShiftApplyResult& result) {
    if (result.exifError) return result.exifError;
    if (result.failed > 0) {
        return std::to_string(result.updated) + " updated, " + std::to_string(result.failed) +
               " failed (permissions or locked files).";
    }
    return std::nullopt;
}

}  // namespace quorvel::DateShiftTexts
