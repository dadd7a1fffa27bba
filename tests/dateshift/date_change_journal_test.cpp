/*
 * Tests DateChangeJournal, which turns a DateChangeRecord into text and back and keeps records as
 * files in a private state folder. sampleRecord builds records that differ only in their creation
 * time, so records written in a loop can be matched back by that time. The tests cover the round
 * trip, refusal of truncated text, the permissions of the folder and files, the cap on kept
 * records, newest-first retrieval after a removal, and how XDG_STATE_HOME and HOME choose the
 * folder.
 */
#include "dateshift/date_change_journal.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace quorvel {
namespace {

using DateShiftEngine::FileDates;

DateChangeRecord sampleRecord(std::int64_t madeAt) {
    const FileDates before{{1700000000, 123456789}, {1700000100, 5}, {1600000000, 999999999}, true};
    const FileDates after{{1700086400, 123456789}, {1700086500, 5}, {1600000000, 999999999}, true};
    DateChangeRecord record{DateChangeKind::offset, 86400, {.created = true, .modified = true, .embedded = true}, {madeAt, 42}, {}};
    // The pair in the second field holds 2^64-1, so the text form must carry the full unsigned
    // 64-bit range. The path also contains a space.
    record.files.push_back({"/photos/a b.jpg", {2049, 18446744073709551615ull}, before, after, Timestamp{1700000000, 0}});
    // Names may hold anything but a zero byte: line breaks and the escape character must survive.
    FileDates unknownCreation = after;
    unknownCreation.createdKnown = false;
    // Negative seconds, a false createdKnown on both sides and an empty last field check that
    // signs, flags and an absent optional all survive the text form.
    record.files.push_back({"/photos/odd\nname%0A\r.txt", {7, 8}, {{-5, 1}, {-4, 2}, {-3, 3}, false}, unknownCreation, std::nullopt});
    return record;
}

TEST(DateChangeJournalTest, RecordSurvivesItsStoredFormAndATruncatedOneIsRefused) {
    const DateChangeRecord record = sampleRecord(1760000000);
    const std::string text = DateChangeJournal::text(record);
    EXPECT_EQ(DateChangeJournal::parse(text), record);

    DateChangeRecord other = record;
    other.kind = DateChangeKind::setToEmbedded;
    other.offsetSeconds = 0;
    other.targets = {.accessed = true};
    EXPECT_EQ(DateChangeJournal::parse(DateChangeJournal::text(other)), other);

    // Cutting off the last four characters, or everything from the second file on, must make parse
    // fail rather than return a shorter record.
    EXPECT_EQ(DateChangeJournal::parse(text.substr(0, text.size() - 4)), std::nullopt);
    EXPECT_EQ(DateChangeJournal::parse(text.substr(0, text.find("/photos/odd"))), std::nullopt);
}

TEST(DateChangeJournalTest, PrivateFolderKeepsTheLastTwentyAndUndoneOnesGo) {
    const ScratchFolder scratch;
    const ScopedEnvironment state("XDG_STATE_HOME", scratch / "state");
    const DateChangeJournal journal;
    ASSERT_EQ(journal.folder(), scratch / "state/quorvel");
    EXPECT_FALSE(journal.hasChange());
    EXPECT_EQ(journal.newest(), std::nullopt);

    // Each of the 22 writes returns nullopt on success and carries its own madeAt. Afterwards only
    // the newest kept records may remain.
    for (std::int64_t i = 0; i < 22; ++i) ASSERT_EQ(journal.write(sampleRecord(1760000000 + i)), std::nullopt);

    struct stat info {};
    ASSERT_EQ(::stat(journal.folder().c_str(), &info), 0);
    // Only the permission bits are compared: 0700 for the folder and 0600 for every record file.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(journal.folder())) {
        ++files;
        ASSERT_EQ(::stat(entry.path().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600u) << entry.path();
    }
    EXPECT_EQ(files, DateChangeJournal::kept);

    // Newest first, and once one is undone the one before it is next.
    auto newest = journal.newest();
    ASSERT_TRUE(newest);
    // sampleRecord(1760000021) is the last of the 22 records written.
    EXPECT_EQ(newest->record, sampleRecord(1760000021));
    journal.remove(newest->name);
    EXPECT_EQ(journal.newest()->record, sampleRecord(1760000020));
}

TEST(DateChangeJournalTest, StateFolderComesFromTheEnvironmentWhenAbsolute) {
    const ScopedEnvironment home("HOME", "/home/someone");
    {
        const ScopedEnvironment state("XDG_STATE_HOME", "/var/state");
        EXPECT_EQ(DateChangeJournal::defaultFolder(), "/var/state/quorvel");
    }
    // An absolute XDG_STATE_HOME is used as it stands. A relative one is ignored, and the folder
    // falls back to HOME/.local/state/quorvel.
    const ScopedEnvironment relative("XDG_STATE_HOME", "state");
    EXPECT_EQ(DateChangeJournal::defaultFolder(), "/home/someone/.local/state/quorvel");
}

}  // namespace
}  // namespace quorvel
