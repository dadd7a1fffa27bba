/*
 * Builds the record of a date change before the change runs: it reads each file's identity and
 * current dates, and a callback says what the change will leave of them. describeChange does the
 * reading, the deduplication by device and inode, and the path resolution. describeOffsetChange
 * supplies a callback that moves the chosen dates by the offset, and describeSetToEmbeddedChange
 * one that looks up each written file's planned dates.
 */
#include "dateshift/date_change_record.h"

#include "dateshift/date_shift_engine.h"

#include <filesystem>
#include <map>
#include <set>
#include <utility>

namespace quorvel {

using DateShiftEngine::FileDates;
using DateShiftEngine::FileIdentity;

namespace {

// The journal outlives the working folder a relative name was given in.
std::string absolutePath(const std::string& path) {
    // A path that is already absolute is kept as given; if resolving fails, the relative path is
    // stored unchanged.
    if (path.starts_with('/')) return path;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.string();
}

}  // namespace

DateChangeRecord describeChange(DateChangeKind kind, std::int64_t offsetSeconds, const DateShiftTargets& targets,
                                const std::vector<std::string>& paths, const ExpectedDates& expected) {
    // madeAt is taken once, when the description starts, not for each file.
    DateChangeRecord record{kind, offsetSeconds, targets, Timestamp::now(), {}};
    record.files.reserve(paths.size());
    std::set<std::pair<std::uint64_t, std::uint64_t>> listed;
    for (const std::string& path : paths) {
        FileIdentity identity;
        const std::optional<FileDates> before = DateShiftEngine::readFileDates(path, nullptr, &identity);
        // A file is marked as listed before expected is asked, so a later name of the same file is
        // skipped even when expected left out the first name.
        if (!before || !listed.emplace(identity.device, identity.inode).second) continue;
        std::optional<FileDates> after = expected(path, identity, *before);
        if (!after) continue;
        JournaledFile file{absolutePath(path), identity, *before, std::move(*after), std::nullopt};
        // Read only when embedded dates are targeted; otherwise embeddedBefore stays absent.
        if (targets.embedded) file.embeddedBefore = DateShiftEngine::readEmbeddedDate(path).value;
        record.files.push_back(std::move(file));
    }
    return record;
}

DateChangeRecord describeOffsetChange(const std::vector<std::string>& paths, const DateShiftOffset& offset,
                                      const DateShiftTargets& targets) {
    const std::int64_t shift = offset.totalSeconds();
    // Whether creation dates can be set is a matter of the file system, asked once for each.
    std::map<std::uint64_t, bool> creationSettable;
    // try_emplace stores false first and asks the file system only for a device not yet seen, so
    // later files on the same device reuse the answer.
    const auto settable = [&](const std::string& path, const FileIdentity& identity) {
        const auto [known, added] = creationSettable.try_emplace(identity.device, false);
        if (added) known->second = DateShiftEngine::canSetCreationDate(path);
        return known->second;
    };
    return describeChange(DateChangeKind::offset, shift, targets, paths,
                          [&](const std::string& path, const FileIdentity& identity, const FileDates& before) {
        FileDates after = before;
        // A creation date the file system cannot set stays as it is, and so Apply leaves it.
        if (targets.created && before.createdKnown && settable(path, identity)) after.created = before.created.plusSeconds(shift);
        if (targets.modified) after.modified = before.modified.plusSeconds(shift);
        if (targets.accessed) after.accessed = before.accessed.plusSeconds(shift);
        return std::optional(after);
    });
}

DateChangeRecord describeSetToEmbeddedChange(const DateShiftEngine::EmbeddedDatePlan& plan) {
    std::vector<std::string> paths;
    std::map<std::string, const DateShiftEngine::EmbeddedDateSetting*> written;
    for (const DateShiftEngine::EmbeddedDateSetting& setting : plan.files) {
        // Settings that are left alone or refused are not written, so they stay out of the record.
        if (setting.leftAlone() || setting.refusal) continue;
        paths.push_back(setting.path);
        written.emplace(setting.path, &setting);
    }
    return describeChange(DateChangeKind::setToEmbedded, 0, plan.targets, paths,
                          [&](const std::string& path, const FileIdentity&, const FileDates&) {
        // Only paths taken from written reach this callback, so at always finds them; for a path
        // given twice, the first setting wins because emplace keeps it.
        return std::optional(written.at(path)->after);
    });
}

}  // namespace quorvel
