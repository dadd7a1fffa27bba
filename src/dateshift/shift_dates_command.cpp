#include "shift_dates_command.h"

#include "apply_summary_text.h"
#include "date_change_journal.h"
#include "date_shift_engine.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <cstdint>

namespace quorvel::ShiftDatesCommand {

namespace {

struct OffsetOption {
    const char* name;
    std::int64_t DateShiftOffset::* field;
};

constexpr OffsetOption offsetOptions[] = {
    {"--days", &DateShiftOffset::days}, {"--hours", &DateShiftOffset::hours}, {"--minutes", &DateShiftOffset::minutes}};

struct TargetOption {
    const char* name;
    bool DateShiftTargets::* flag;
};

constexpr TargetOption targetOptions[] = {{"--created", &DateShiftTargets::created},
                                          {"--modified", &DateShiftTargets::modified},
                                          {"--accessed", &DateShiftTargets::accessed},
                                          {"--embedded", &DateShiftTargets::embedded}};

std::optional<std::int64_t> wholeNumber(const std::string& text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Reads the number after an offset option into `offset`; the reason it cannot, otherwise.
std::optional<std::string> readOffset(const OffsetOption& option, const std::vector<std::string>& arguments, std::size_t& i,
                                      DateShiftOffset& offset, std::vector<const char*>& seen) {
    const std::string name = option.name;
    for (const char* given : seen) {
        if (given == option.name) return name + " given twice";
    }
    seen.push_back(option.name);
    if (++i == arguments.size()) return name + " needs a number";
    const std::optional<std::int64_t> value = wholeNumber(arguments[i]);
    if (!value) return name + ": \"" + arguments[i] + "\" is not a whole number";
    if (*value < -offsetFieldLimit || *value > offsetFieldLimit) {
        return name + ": " + arguments[i] + " is outside " + std::to_string(-offsetFieldLimit) + " to " +
               std::to_string(offsetFieldLimit);
    }
    offset.*option.field = *value;
    return std::nullopt;
}

std::string shiftedStamp(const Timestamp& date, std::int64_t shift) {
    const std::optional<Timestamp> shifted = date.plusSecondsChecked(shift);
    return shifted ? DateShiftEngine::stamp(*shifted) : "(beyond any date)";
}

std::string change(const char* which, const Timestamp& date, std::int64_t shift) {
    return std::string(which) + " " + DateShiftEngine::stamp(date) + " → " + shiftedStamp(date, shift);
}

}  // namespace

std::string usage() {
    return "usage: quorvel --shift-dates [--days N] [--hours N] [--minutes N]\n"
           "                            [--created] [--modified] [--accessed] [--embedded] [--dry-run] PATH…\n"
           "\n"
           "Moves the chosen dates of the files, and of every file inside the folders, by the offset.\n"
           "N is a whole number from " +
           std::to_string(-offsetFieldLimit) + " to " + std::to_string(offsetFieldLimit) +
           "; the offset is their sum and must not be zero.\n"
           "Without a date option, the created, modified and embedded dates move.\n"
           "--dry-run shows the old and new dates and changes nothing. \"--\" ends the options.\n"
           "Exit status: 0 every file updated, 1 some file not, 2 usage error.\n";
}

std::variant<Request, UsageError> parse(const std::vector<std::string>& arguments) {
    Request request;
    DateShiftTargets chosen;
    std::vector<const char*> seenOffsets;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            request.paths.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument == "--shift-dates") continue;
        if (argument == "--dry-run") {
            request.dryRun = true;
            continue;
        }
        const auto named = [&argument](const auto& option) { return argument == option.name; };
        if (const auto* offset = std::ranges::find_if(offsetOptions, named);
            offset != std::end(offsetOptions)) {
            if (auto error = readOffset(*offset, arguments, i, request.offset, seenOffsets)) return UsageError{*error};
            continue;
        }
        if (const auto* target = std::ranges::find_if(targetOptions, named);
            target != std::end(targetOptions)) {
            chosen.*target->flag = true;
            continue;
        }
        return UsageError{"unknown option " + argument};
    }
    if (chosen != DateShiftTargets{}) request.targets = chosen;
    if (request.paths.empty()) return UsageError{"no file or folder given"};
    // As in the window, fields that cancel out are a deliberate choice; only an untouched offset is refused.
    if (request.offset == DateShiftOffset{}) return UsageError{"the offset is zero: nothing to do"};
    return request;
}

std::string planLine(const FileDateSnapshot& snapshot, bool creationSettable, const DateShiftOffset& offset,
                     const DateShiftTargets& targets) {
    const std::int64_t shift = offset.totalSeconds();
    std::vector<std::string> parts;
    if (targets.embedded) {
        const EmbeddedDate& embedded = snapshot.embedded;
        parts.push_back(embedded.value ? change("Embedded", *embedded.value, shift) + " (" + embedded.kind + ")"
                                       : "Embedded (no date)");
    }
    if (targets.created) {
        parts.push_back(creationSettable ? change("Created", snapshot.created, shift)
                                         : "Created " + DateShiftEngine::stamp(snapshot.created) + " (can't change)");
    }
    if (targets.modified) parts.push_back(change("Modified", snapshot.modified, shift));
    if (targets.accessed) parts.push_back(change("Accessed", snapshot.accessed, shift));
    std::string line = snapshot.path + ":";
    for (std::size_t i = 0; i < parts.size(); ++i) line += (i == 0 ? " " : "; ") + parts[i];
    return line;
}

int run(const Request& request, const std::optional<std::string>& exiftoolPath, std::ostream& out, std::ostream& err) {
    const std::vector<std::string> files = DateShiftEngine::collect(request.paths);
    if (files.empty()) {
        err << "quorvel: none of the paths given is an existing file or folder\n\n" << usage();
        return usageError;
    }
    // Refused before anything is read or written, as the window refuses Apply.
    if (request.targets.embedded && !exiftoolPath) {
        err << "quorvel: embedded dates need ExifTool, which is not installed. Install the libimage-exiftool-perl "
               "package, or choose dates without --embedded to shift file dates only.\n";
        return someFailed;
    }
    bool unreadable = false;
    for (const std::string& file : files) {
        PosixError error;
        if (const auto snapshot = DateShiftEngine::snapshot(file, &error)) {
            out << planLine(*snapshot, DateShiftEngine::canSetCreationDate(file), request.offset, request.targets) << '\n';
        } else {
            out << file << ": could not read: " << error.description << '\n';
            unreadable = true;
        }
    }
    out.flush();
    if (request.dryRun) return unreadable ? someFailed : allUpdated;

    // Undo needs the dates as they are now, on the disk before the first file changes.
    if (auto error = DateChangeJournal().write(describeOffsetChange(files, request.offset, request.targets))) {
        err << "quorvel: nothing was changed: the record for undoing the change could not be written: " << *error << '\n';
        return someFailed;
    }
    const DateShiftApplyResult result = DateShiftEngine::apply(files, request.offset, request.targets, exiftoolPath);
    out << DateShiftTexts::done(result) << '\n';
    if (result.exifError) err << "quorvel: " << *result.exifError << '\n';
    for (const DateShiftFailure& failure : result.failures) err << failure.path << ": " << failure.reason << '\n';
    return result.failed == 0 && !result.exifError ? allUpdated : someFailed;
}

int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    const std::variant<Request, UsageError> parsed = parse(arguments);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        err << "quorvel: " << error->message << "\n\n" << usage();
        return usageError;
    }
    const Request& request = std::get<Request>(parsed);
    const std::optional<std::string> exiftool =
        request.targets.embedded ? DateShiftEngine::resolvedExiftoolPath() : std::nullopt;
    return run(request, exiftool, out, err);
}

}  // namespace quorvel::ShiftDatesCommand
