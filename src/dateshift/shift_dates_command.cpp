/*
 * Command-line front for two changes: shifting dates by an offset, and setting them to the
 * embedded date. parse reads options and paths in any order into a Request, and commandRefusal
 * applies the checks that differ per command only once everything has been read. run expands the
 * paths, prints one plan line per file, and stops there on a dry run. Otherwise it writes the undo
 * record before any file changes, then carries out the change and reports. The exit status is
 * allUpdated, someFailed or usageError.
 */
#include "dateshift/shift_dates_command.h"

#include "dateshift/apply_summary_text.h"
#include "dateshift/date_change_journal.h"
#include "dateshift/date_shift_engine.h"
#include "dateshift/set_to_embedded.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>

namespace quorvel::ShiftDatesCommand {

namespace {

// The member pointer lets readOffset store the number into whichever field the option names.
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

// The whole text must be consumed, so "5x", " 5" and "+5" are refused. A value too large for 64
// bits fails with result_out_of_range.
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
    // Pointers are compared, which works because every name comes from the one offsetOptions
    // table. "--days 1 --days 2" is refused at the second one.
    for (const char* given : seen) {
        if (given == option.name) return name + " given twice";
    }
    seen.push_back(option.name);
    // This moves `i` onto the number, so the caller's loop continues after it. The next argument
    // is taken even if it starts with '-', so "--days -3" reads -3.
    if (++i == arguments.size()) return name + " needs a number";
    const std::optional<std::int64_t> value = wholeNumber(arguments[i]);
    if (!value) return name + ": \"" + arguments[i] + "\" is not a whole number";
    // Each field is bounded on its own by offsetFieldLimit, not their sum.
    if (*value < -offsetFieldLimit || *value > offsetFieldLimit) {
        return name + ": " + arguments[i] + " is outside " + std::to_string(-offsetFieldLimit) + " to " +
               std::to_string(offsetFieldLimit);
    }
    offset.*option.field = *value;
    return std::nullopt;
}

constexpr const char* shiftCommand = "--shift-dates";
constexpr const char* setCommand = "--set-dates-to-embedded";

// The checks that differ between the two commands, once every argument is read.
std::optional<std::string> commandRefusal(Request& request, const DateShiftTargets& chosen,
                                          const std::vector<const char*>& seenOffsets) {
    if (request.change == Change::shift) {
        // Chosen targets replace the defaults only if at least one was named; otherwise the
        // Request keeps defaultTargets.
        if (chosen != DateShiftTargets{}) request.targets = chosen;
        if (request.paths.empty()) return "no file or folder given";
        // As in the window, fields that cancel out are a deliberate choice; only an untouched offset is refused.
        if (request.offset == DateShiftOffset{}) return "the offset is zero: nothing to do";
        return std::nullopt;
    }
    // Any offset option is refused here, and the message names the first one given.
    if (!seenOffsets.empty()) return std::string(seenOffsets.front()) + " does not go with " + setCommand;
    if (chosen.embedded) return std::string("--embedded does not go with ") + setCommand;
    // The chosen targets, or the defaults, with fileDatesOf dropping the embedded date.
    request.targets = DateShiftEngine::fileDatesOf(chosen != DateShiftTargets{} ? chosen : defaultTargets);
    if (request.paths.empty()) return "no file or folder given";
    return std::nullopt;
}

// "Modified 2023-11-14 23:13 → 2023-11-15 22:43"; a new date beyond what can be counted is absent.
std::string change(const char* which, const Timestamp& date, const std::optional<Timestamp>& to) {
    // An absent new date is printed as "(beyond any date)" instead of a stamp.
    return std::string(which) + " " + DateShiftEngine::stamp(date) + " → " +
           (to ? DateShiftEngine::stamp(*to) : std::string("(beyond any date)"));
}

// The chosen ones of a file's own dates, each with the date `moved` makes of it.
template <typename Moved>
void addOwnDates(std::vector<std::string>& parts, const Timestamp& created, const Timestamp& modified, const Timestamp& accessed,
                 bool creationSettable, const DateShiftTargets& targets, const Moved& moved) {
    // A creation date that cannot be set is shown without an arrow, marked "(can't change)".
    if (targets.created) {
        parts.push_back(creationSettable ? change("Created", created, moved(created))
                                         : "Created " + DateShiftEngine::stamp(created) + " (can't change)");
    }
    if (targets.modified) parts.push_back(change("Modified", modified, moved(modified)));
    if (targets.accessed) parts.push_back(change("Accessed", accessed, moved(accessed)));
}

std::string line(const std::string& path, const std::vector<std::string>& parts) {
    std::string text = path + ":";
    // With parts {"X", "Y"}, path "a.jpg" gives "a.jpg: X; Y".
    for (std::size_t i = 0; i < parts.size(); ++i) text += (i == 0 ? " " : "; ") + parts[i];
    return text;
}

// "<path>: Date taken 2024-03-15 14:30; Modified 2026-01-02 10:00 → 2024-03-15 14:30".
std::string embeddedPlanLine(const DateShiftEngine::EmbeddedDateSetting& setting, const DateShiftTargets& targets) {
    // The order matters. Past these two checks the setting has a moment, and `before` is present
    // because plan() sets a refusal whenever it is absent.
    if (setting.leftAlone()) return line(setting.path, {"no embedded date, left alone"});
    if (setting.refusal) return line(setting.path, {"not changed: " + *setting.refusal});
    const EmbeddedDate& embedded = setting.embedded;
    std::vector<std::string> parts{embedded.kind + " " + DateShiftEngine::stamp(*embedded.value)};
    const DateShiftEngine::FileDates& before = *setting.before;
    addOwnDates(parts, before.created, before.modified, before.accessed, setting.creationSettable, targets,
                [&](const Timestamp&) { return setting.moment; });
    return line(setting.path, parts);
}

// Prints the summary and every failure; the exit status.
int report(const DateShiftApplyResult& result, std::ostream& out, std::ostream& err) {
    out << DateShiftTexts::done(result) << '\n';
    if (result.exifError) err << "quorvel: " << *result.exifError << '\n';
    for (const DateShiftFailure& failure : result.failures) err << failure.path << ": " << failure.reason << '\n';
    // One failure or an ExifTool error makes the status someFailed.
    return result.failed == 0 && !result.exifError ? allUpdated : someFailed;
}

// Undo needs the dates as they are now, on the disk before the first file changes.
bool journaled(const DateChangeRecord& change, std::ostream& err) {
    // If the undo record cannot be written, the caller stops before touching any file.
    if (auto error = DateChangeJournal().write(change)) {
        err << "quorvel: nothing was changed: the record for undoing the change could not be written: " << *error << '\n';
        return false;
    }
    return true;
}

int setToEmbedded(const Request& request, const std::vector<std::string>& files, std::ostream& out, std::ostream& err) {
    // Planned whole before anything is written; the plan printed is the plan carried out.
    const auto plan = DateShiftEngine::planSetToEmbedded(files, request.targets);
    bool refused = false;
    for (const DateShiftEngine::EmbeddedDateSetting& setting : plan.files) {
        out << embeddedPlanLine(setting, plan.targets) << '\n';
        // Any refusal makes even a dry run end with someFailed.
        refused = refused || setting.refusal.has_value();
    }
    out.flush();
    // A dry run returns before the undo record is written.
    if (request.dryRun) return refused ? someFailed : allUpdated;
    if (!journaled(describeSetToEmbeddedChange(plan), err)) return someFailed;
    return report(DateShiftEngine::setToEmbedded(plan), out, err);
}

}  // namespace

std::string usage() {
    return "usage: quorvel --shift-dates [--days N] [--hours N] [--minutes N]\n"
           "                            [--created] [--modified] [--accessed] [--embedded] [--dry-run] PATH…\n"
           "       quorvel --set-dates-to-embedded [--created] [--modified] [--accessed] [--dry-run] PATH…\n"
           "\n"
           "--shift-dates moves the chosen dates of the files, and of every file inside the folders, by the offset.\n"
           "N is a whole number from " +
           std::to_string(-offsetFieldLimit) + " to " + std::to_string(offsetFieldLimit) +
           "; the offset is their sum and must not be zero.\n"
           "Without a date option, the created, modified and embedded dates move.\n"
           "--set-dates-to-embedded sets the chosen dates to the date embedded in each photo or video\n"
           "(Date taken, Media created or Content created); files without one are left alone.\n"
           "Without a date option, the created and modified dates are set.\n"
           "--dry-run shows the old and new dates and changes nothing. \"--\" ends the options.\n"
           "Exit status: 0 every file updated, 1 some file not, 2 usage error.\n";
}

std::variant<Request, UsageError> parse(const std::vector<std::string>& arguments) {
    Request request;
    DateShiftTargets chosen;
    std::vector<const char*> seenOffsets;
    bool optionsEnded = false;
    bool commandSeen = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" or any argument not starting with '-' is a path. After "--", every argument
        // is a path.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            request.paths.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument == shiftCommand || argument == setCommand) {
            const Change named = argument == shiftCommand ? Change::shift : Change::setToEmbedded;
            // Repeating the same command is accepted. Without any command, the change stays shift.
            if (commandSeen && named != request.change)
                return UsageError{std::string(shiftCommand) + " and " + setCommand + " do not go together"};
            request.change = named;
            commandSeen = true;
            continue;
        }
        if (argument == "--dry-run") {
            request.dryRun = true;
            continue;
        }
        // The lambda is generic, so it matches entries of both option tables.
        const auto named = [&argument](const auto& option) { return argument == option.name; };
        if (const auto* offset = std::ranges::find_if(offsetOptions, named);
            offset != std::end(offsetOptions)) {
            // readOffset may have advanced `i` past the number it consumed.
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
    // Checks run after the loop, so the position of an option among the arguments does not matter.
    if (auto refusal = commandRefusal(request, chosen, seenOffsets)) return UsageError{std::move(*refusal)};
    return request;
}

std::string planLine(const FileDateSnapshot& snapshot, bool creationSettable, const DateShiftOffset& offset,
                     const DateShiftTargets& targets) {
    // The offset is turned into seconds once, and each date is moved with plusSecondsChecked,
    // which can yield no date.
    const auto shifted = [shift = offset.totalSeconds()](const Timestamp& date) { return date.plusSecondsChecked(shift); };
    std::vector<std::string> parts;
    if (targets.embedded) {
        const EmbeddedDate& embedded = snapshot.embedded;
        // A file with no embedded date still gets a part, "Embedded (no date)".
        parts.push_back(embedded.value ? change("Embedded", *embedded.value, shifted(*embedded.value)) + " (" + embedded.kind + ")"
                                       : "Embedded (no date)");
    }
    addOwnDates(parts, snapshot.created, snapshot.modified, snapshot.accessed, creationSettable, targets, shifted);
    return line(snapshot.path, parts);
}

int run(const Request& request, const std::optional<std::string>& exiftoolPath, std::ostream& out, std::ostream& err) {
    const std::vector<std::string> files = DateShiftEngine::collect(request.paths);
    // Finding no existing file is treated as a usage error (status 2), not a failed update.
    if (files.empty()) {
        err << "quorvel: none of the paths given is an existing file or folder\n\n" << usage();
        return usageError;
    }
    // The set command needs no ExifTool check, since its targets never include the embedded date.
    if (request.change == Change::setToEmbedded) return setToEmbedded(request, files, out, err);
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
            // A file whose dates cannot be read is only noted here. It stays in `files` for the
            // undo record and for apply.
            out << file << ": could not read: " << error.description << '\n';
            unreadable = true;
        }
    }
    out.flush();
    // On a dry run, unreadable files make the status someFailed.
    if (request.dryRun) return unreadable ? someFailed : allUpdated;

    // The undo record is written before any change; apply receives the same file list.
    if (!journaled(describeOffsetChange(files, request.offset, request.targets), err)) return someFailed;
    return report(DateShiftEngine::apply(files, request.offset, request.targets, exiftoolPath), out, err);
}

int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    const std::variant<Request, UsageError> parsed = parse(arguments);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        err << "quorvel: " << error->message << "\n\n" << usage();
        return usageError;
    }
    const Request& request = std::get<Request>(parsed);
    // ExifTool is looked up only when the embedded date is a target. After parse, this is never
    // the case for the set command.
    const std::optional<std::string> exiftool =
        request.targets.embedded ? DateShiftEngine::resolvedExiftoolPath() : std::nullopt;
    return run(request, exiftool, out, err);
}

}  // namespace quorvel::ShiftDatesCommand
