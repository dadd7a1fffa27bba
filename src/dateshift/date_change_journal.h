#pragma once

#include "dateshift/date_change_record.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quorvel {

// The last date changes, kept on disk so that they can be undone after a restart: one file per
// change in a private folder (0700, files 0600), each written whole or not at all and on the disk
// before the change touches a file. The newest `kept` changes stay.
class DateChangeJournal {
public:
    static constexpr std::size_t kept = 20;

    // `$XDG_STATE_HOME/quorvel`, or `~/.local/state/quorvel` without it.
    static std::string defaultFolder();

    DateChangeJournal() : DateChangeJournal(defaultFolder()) {}
    explicit DateChangeJournal(std::string folder) : folderPath(std::move(folder)) {}

    const std::string& folder() const { return folderPath; }

    // Stores the record and lets the oldest ones go; "<path>: <reason>" where it could not.
    std::optional<std::string> write(const DateChangeRecord& record) const;

    struct Entry {
        std::string name;  // the record's file in the folder
        DateChangeRecord record;
    };
    // Whether some change is there to undo; reads only the folder.
    bool hasChange() const;
    // The newest change that can be read.
    std::optional<Entry> newest() const;
    // Forgets a change once it has been undone, so that the one before becomes the newest.
    void remove(const std::string& name) const;
    // Puts `record` in the place of the change stored as `name`, which stays where it is in the order.
    std::optional<std::string> replace(const std::string& name, const DateChangeRecord& record) const;

    // The stored form of a record, and back; absent when the text is not a whole record.
    static std::string text(const DateChangeRecord& record);
    static std::optional<DateChangeRecord> parse(const std::string& text);

private:
    // The records' file names, oldest first.
    std::vector<std::string> names() const;

    std::string folderPath;
};

}  // namespace quorvel
