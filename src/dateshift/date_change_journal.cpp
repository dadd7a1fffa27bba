/*
 * Turns a DateChangeRecord into line-based text and back, and keeps each such text as a file in
 * one folder, named so that sorting the names sorts the records by the time each was made. The
 * text is a header line, then keyword lines for kind, offset, targets, time made and file count,
 * then one line per file, then a closing "end" line. Each file line holds the file's identity, a
 * creation-known flag, three before and three after timestamps, the embedded date or "-", and the
 * escaped path. write stores a record and drops the oldest beyond kept, while newest, replace and
 * remove work on the names that names() lists oldest first.
 */
#include "dateshift/date_change_journal.h"

#include "dateshift/regular_file.h"
#include "dateshift/temporary_files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace quorvel {

using DateShiftEngine::FileDates;

namespace {

// The first line of every record; parse refuses any text whose first line differs.
constexpr std::string_view header = "quorvel date change 1";
constexpr std::string_view namePrefix = "change-";
constexpr std::string_view nameSuffix = ".journal";

struct TargetWord {
    const char* word;
    bool DateShiftTargets::* flag;
};
// Each target flag paired with its word: text writes the words of the set flags in this order, and
// parse maps each word back and refuses a word not listed here.
constexpr TargetWord targetWords[] = {{"created", &DateShiftTargets::created},
                                      {"modified", &DateShiftTargets::modified},
                                      {"accessed", &DateShiftTargets::accessed},
                                      {"embedded", &DateShiftTargets::embedded}};

// Any kind other than offset is written as set-to-embedded, and parse compares against these same
// two words.
const char* kindWord(DateChangeKind kind) { return kind == DateChangeKind::offset ? "offset" : "set-to-embedded"; }

template <typename Number>
void appendNumber(std::string& text, Number value) {
    // 24 characters hold any 64-bit integer in decimal with its sign, so to_chars has room for
    // every value passed here.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text.append(digits, end);
}

// Each timestamp becomes two fields with a space before each, so a line of dates reads back with
// plain >> extraction.
void appendTime(std::string& text, const Timestamp& time) {
    text += ' ';
    appendNumber(text, time.seconds);
    text += ' ';
    appendNumber(text, time.nanoseconds);
}

void appendDates(std::string& text, const FileDates& dates) {
    appendTime(text, dates.created);
    appendTime(text, dates.modified);
    appendTime(text, dates.accessed);
}

// A path is the rest of its line: line breaks, and the escape character itself, are written as %XX.
void appendPath(std::string& text, std::string_view path) {
    // Each pass copies the text up to the next %, LF or CR, writes that byte as % and two
    // upper-case hex digits, and drops it from the view. For example, "a%b" becomes "a%25b" and a
    // line feed becomes %0A. Spaces stay as they are, because the path runs to the end of its
    // line.
    for (std::size_t special = path.find_first_of("%\n\r"); special != std::string_view::npos;
         special = path.find_first_of("%\n\r")) {
        char escaped[4];
        std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(path[special]));
        text.append(path.substr(0, special));
        text += escaped;
        path.remove_prefix(special + 1);
    }
    text.append(path);
}

std::optional<std::string> unescapedPath(std::string_view text) {
    std::string path;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            path += text[i];
            continue;
        }
        unsigned value = 0;
        // Exactly two hex digits must follow each %; a lone %, a cut-off pair or non-hex digits
        // make the whole path unreadable.
        if (i + 2 >= text.size() || std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16).ptr != text.data() + i + 3)
            return std::nullopt;
        path += static_cast<char>(value);
        i += 2;
    }
    return path;
}

bool readTime(std::istream& in, Timestamp& time) {
    // Nanoseconds outside 0 to 999999999 count as a failed read, so a damaged field rejects the
    // whole record.
    return static_cast<bool>(in >> time.seconds >> time.nanoseconds) && time.nanoseconds >= 0 && time.nanoseconds < 1'000'000'000;
}

bool readDates(std::istream& in, FileDates& dates) {
    return readTime(in, dates.created) && readTime(in, dates.modified) && readTime(in, dates.accessed);
}

std::optional<JournaledFile> parseFile(const std::string& line) {
    std::istringstream in(line);
    JournaledFile file;
    // Only one creation-known flag is stored, written from before; on reading, it is given to both
    // before and after.
    int createdKnown = 0;
    std::string embedded;
    if (!(in >> file.identity.device >> file.identity.inode >> createdKnown) || !readDates(in, file.before) ||
        !readDates(in, file.after) || !(in >> embedded))
        return std::nullopt;
    file.before.createdKnown = file.after.createdKnown = createdKnown != 0;
    if (embedded == "+") {
        Timestamp value;
        if (!readTime(in, value)) return std::nullopt;
        file.embeddedBefore = value;
    } else if (embedded != "-") {
        return std::nullopt;
    }
    // Exactly one space separates the last field from the path, so a path that begins with spaces
    // keeps them.
    if (in.get() != ' ') return std::nullopt;
    std::string rest;
    std::getline(in, rest);
    std::optional<std::string> path = unescapedPath(rest);
    // An empty path is refused, so every accepted file line names a file.
    if (!path || path->empty()) return std::nullopt;
    file.path = std::move(*path);
    return file;
}

// The record's file name sorts with the time it was made; the random part keeps two apart.
std::string nameFor(const Timestamp& madeAt) {
    char stamp[40];
    // Padding the seconds to 20 digits and the nanoseconds to 9 makes the names of non-negative
    // times sort as text in time order. For example, seconds 1700000000 and 5 ns give
    // change-00000000001700000000.000000005- followed by the random text and .journal.
    std::snprintf(stamp, sizeof stamp, "%020lld.%09d-", static_cast<long long>(madeAt.seconds), madeAt.nanoseconds);
    return std::string(namePrefix) + stamp + newUuidText() + std::string(nameSuffix);
}

}  // namespace

std::string DateChangeJournal::defaultFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    // Only an absolute path counts, as the base directory rules say.
    if (state != nullptr && state[0] == '/') return std::string(state) + "/quorvel";
    const char* home = std::getenv("HOME");
    // With HOME unset too, the folder becomes /.local/state/quorvel, under the root.
    return std::string(home != nullptr ? home : "") + "/.local/state/quorvel";
}

std::string DateChangeJournal::text(const DateChangeRecord& record) {
    std::string text;
    // A size guess only; the string still grows as needed.
    text.reserve(160 + record.files.size() * 200);
    text += header;
    text += "\nkind ";
    text += kindWord(record.kind);
    text += "\noffset ";
    appendNumber(text, record.offsetSeconds);
    text += "\ntargets";
    for (const TargetWord& target : targetWords) {
        // Only set flags appear, so a record with no targets writes a bare "targets" line.
        if (record.targets.*target.flag) (text += ' ') += target.word;
    }
    text += "\nmade";
    appendTime(text, record.madeAt);
    text += "\nfiles ";
    // The count tells parse how many file lines to read before it looks for "end".
    appendNumber(text, record.files.size());
    text += '\n';
    for (const JournaledFile& file : record.files) {
        appendNumber(text, file.identity.device);
        text += ' ';
        appendNumber(text, file.identity.inode);
        text += file.before.createdKnown ? " 1" : " 0";
        appendDates(text, file.before);
        appendDates(text, file.after);
        if (file.embeddedBefore) {
            text += " +";
            appendTime(text, *file.embeddedBefore);
        } else {
            text += " -";
        }
        text += ' ';
        appendPath(text, file.path);
        text += '\n';
    }
    text += "end\n";
    return text;
}

std::optional<DateChangeRecord> DateChangeJournal::parse(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != header) return std::nullopt;
    DateChangeRecord record;
    std::string word;
    std::size_t count = 0;
    // Keyword lines are read with >>, so extra spaces there are accepted; only the header, the
    // file lines and "end" must match as whole lines.
    if (!(in >> word) || word != "kind" || !(in >> word)) return std::nullopt;
    if (word == kindWord(DateChangeKind::offset)) {
        record.kind = DateChangeKind::offset;
    } else if (word == kindWord(DateChangeKind::setToEmbedded)) {
        record.kind = DateChangeKind::setToEmbedded;
    } else {
        return std::nullopt;
    }
    if (!(in >> word) || word != "offset" || !(in >> record.offsetSeconds) || !(in >> word) || word != "targets")
        return std::nullopt;
    // The rest of the targets line holds the target words and is read on its own, so an empty list
    // cannot swallow the next keyword.
    std::getline(in, line);
    std::istringstream targets(line);
    while (targets >> word) {
        const auto* target = std::ranges::find_if(targetWords, [&](const TargetWord& t) { return word == t.word; });
        if (target == std::end(targetWords)) return std::nullopt;
        record.targets.*target->flag = true;
    }
    if (!(in >> word) || word != "made" || !readTime(in, record.madeAt) || !(in >> word) || word != "files" || !(in >> count))
        return std::nullopt;
    // Drops the rest of the "files" line, so that the next getline starts at the first file line.
    std::getline(in, line);
    // The reservation is capped so that a huge count in a damaged file does not allocate memory up
    // front; running out of lines still rejects the record.
    record.files.reserve(std::min<std::size_t>(count, 1 << 20));
    for (std::size_t i = 0; i < count; ++i) {
        if (!std::getline(in, line)) return std::nullopt;
        std::optional<JournaledFile> file = parseFile(line);
        if (!file) return std::nullopt;
        record.files.push_back(std::move(*file));
    }
    // A missing "end" line marks a cut-off text, which is refused as a whole; anything after "end"
    // is ignored.
    if (!std::getline(in, line) || line != "end") return std::nullopt;
    return record;
}

std::optional<std::string> DateChangeJournal::write(const DateChangeRecord& record) const {
    // The folder is made before the file, and either failure returns its description without going
    // further.
    if (auto error = makePrivateFolders(folderPath)) return error->description;
    if (auto error = writeNewFileAtomically(folderPath + "/" + nameFor(record.madeAt), text(record), true))
        return error->description;
    std::vector<std::string> stored = names();
    // The folder is listed again after writing, so the new record counts. With 23 names and kept
    // at 20, the loop removes the three oldest. Written as i + kept < size, it removes nothing
    // when there are fewer than kept names, instead of wrapping around. A failed removal is not
    // reported.
    for (std::size_t i = 0; i + kept < stored.size(); ++i) remove(stored[i]);
    return std::nullopt;
}

std::vector<std::string> DateChangeJournal::names() const {
    std::vector<std::string> result;
    DIR* folder = ::opendir(folderPath.c_str());
    // A folder that cannot be opened, such as one never made, reads as holding no records.
    if (folder == nullptr) return result;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        // DT_UNKNOWN is let through because some file systems leave d_type unset; the name pattern
        // still filters those entries.
        const bool regularOrUnknown = entry->d_type == DT_REG || entry->d_type == DT_UNKNOWN;
        if (regularOrUnknown && name.starts_with(namePrefix) && name.ends_with(nameSuffix)) result.emplace_back(name);
    }
    ::closedir(folder);
    // Text order is time order because nameFor pads the time fields.
    std::ranges::sort(result);
    return result;
}

// Counts names only, so it can be true while newest finds no readable record.
bool DateChangeJournal::hasChange() const { return !names().empty(); }

std::optional<DateChangeJournal::Entry> DateChangeJournal::newest() const {
    const std::vector<std::string> stored = names();
    // Walks from the newest name back, skipping files that cannot be read or parsed, so a damaged
    // latest record yields the one before it.
    for (auto name = stored.rbegin(); name != stored.rend(); ++name) {
        const std::optional<std::string> content = readRegularFile(folderPath + "/" + *name);
        if (!content) continue;
        if (auto record = parse(*content)) return Entry{*name, std::move(*record)};
    }
    return std::nullopt;
}

// The result of unlink is dropped, so removing a name that is not there passes silently.
void DateChangeJournal::remove(const std::string& name) const { ::unlink((folderPath + "/" + name).c_str()); }

std::optional<std::string> DateChangeJournal::replace(const std::string& name, const DateChangeRecord& record) const {
    // Keeps the same file name, and so the record's place in the time order, whatever madeAt the
    // new record carries.
    if (auto error = replaceFileAtomically(folderPath + "/" + name, text(record), true)) return error->description;
    return std::nullopt;
}

}  // namespace quorvel
