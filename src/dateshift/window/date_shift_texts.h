#pragma once

#include "dateshift/apply_summary_text.h"
#include "dateshift/date_shift_offset.h"
#include "dateshift/date_shift_records.h"
#include "dateshift/undo_summary_text.h"
#include "dateshift/window/date_shift_rows.h"

#include <cstddef>
#include <optional>
#include <string>

// The words the Date Shift window shows: its labels, status lines and alerts.
namespace quorvel::DateShiftTexts {

inline constexpr const char* windowTitle = "Quorvel — Date Shift";
inline constexpr const char* initialCount = "0 files — drop files here";
inline constexpr const char* initialStatus =
    "Photo and video apps date pictures by the embedded Date taken, not Created. Check that box.";
inline constexpr const char* cleared = "Cleared.";
inline constexpr const char* alertMessage = "Quorvel";
inline constexpr const char* confirmMessage = "Apply offset";
inline constexpr const char* confirmButton = "Apply";
inline constexpr const char* cancelButton = "Cancel";
inline constexpr const char* pickerTitle = "Select files to offset";
inline constexpr const char* selectFilesFirst = "Select or drop files first.";
inline constexpr const char* pickATimestamp = "Pick at least one timestamp to change.";
inline constexpr const char* noEmbeddedDate = "None of the listed files has an embedded date — nothing to do.";
inline constexpr const char* creationNotSettable =
    "The file systems of the listed files keep no creation date that can be changed.";

// "3 files — drop more here", "1 file — drop more here".
std::string count(std::size_t files);
// "Added 2. Live preview updates as you change the offset."
std::string added(std::size_t paths);
// "Could not read 2 file(s)."
std::string couldNotRead(std::size_t files);
// "3 files — live preview +1d 0h 0m → Embedded, Created, Modified"
std::string livePreview(std::size_t files, const DateShiftOffset& offset, const DateShiftTargets& targets);

// Why Apply cannot go ahead, checked in a fixed order; nothing when it can. The zero check looks
// at the three fields, not at their net total.
std::optional<std::string> applyRefusal(std::size_t files, const EmbeddedGaps& gaps, const DateShiftOffset& offset,
                                        const DateShiftTargets& targets, bool exiftoolFound);
// The question asked before anything is changed. Files without an embedded date are counted apart
// while embedded dates are chosen, and those of which nothing would change not among those shifted.
std::string confirmation(std::size_t files, const EmbeddedGaps& gaps, const DateShiftOffset& offset, bool embedded);

// The alert after Apply: ExifTool's own message, and the counts with the first few failed files
// named, each with its reason, and the rest as "and N more"; nothing when all went well.
std::optional<std::string> applyAlert(const DateShiftApplyResult& result);

inline constexpr const char* undoMessage = "Undo Date Change";
inline constexpr const char* undoButton = "Undo";
inline constexpr const char* undoing = "Undoing the date change…";

// The question asked before a change is undone: how many files, and what the change was.
std::string undoConfirmation(const DateChangeRecord& record);
// The alert after Undo, worded as the one after Apply; nothing when all went well.
std::optional<std::string> undoAlert(const DateChangeUndoResult& result);
// Why Apply changed nothing: the record that Undo needs could not be written.
std::string journalNotWritten(const std::string& reason);

}  // namespace quorvel::DateShiftTexts
