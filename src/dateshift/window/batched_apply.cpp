#include "dateshift/window/batched_apply.h"

#include "dateshift/date_shift_engine.h"

#include <algorithm>
#include <map>
#include <utility>

#include <sys/stat.h>

namespace quorvel {
namespace {

constexpr std::size_t smallestBatch = 250;
constexpr std::size_t mostBatches = 20;

std::optional<std::string> joined(const std::vector<std::string>& messages) {
    if (messages.empty()) return std::nullopt;
    std::string text = messages.front();
    for (std::size_t i = 1; i < messages.size(); ++i) text += "\n\n" + messages[i];
    return text;
}

// The passes, as positions in the list: about `size` files each, except that every name of a file
// goes into the pass of its first name, so that ExifTool still gets each file once.
std::vector<std::vector<std::size_t>> passes(const std::vector<std::string>& paths, std::size_t size) {
    std::vector<std::vector<std::size_t>> result(std::max<std::size_t>(1, (paths.size() + size - 1) / size));
    std::map<std::pair<dev_t, ino_t>, std::size_t> passOfFile;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        std::size_t pass = i / size;
        struct stat info {};
        if (::stat(paths[i].c_str(), &info) == 0) pass = passOfFile.try_emplace({info.st_dev, info.st_ino}, pass).first->second;
        result[pass].push_back(i);
    }
    return result;
}

}  // namespace

std::size_t applyBatchSize(std::size_t files) {
    return std::max(smallestBatch, (files + mostBatches - 1) / mostBatches);
}

DateShiftApplyResult applyInBatches(const std::vector<std::string>& paths, const DateShiftOffset& offset,
                                    const DateShiftTargets& targets, const std::optional<std::string>& exiftoolPath,
                                    const std::function<void(std::size_t)>& progress) {
    DateShiftApplyResult total;
    std::vector<std::string> messages;
    std::vector<std::pair<std::size_t, DateShiftFailure>> failures;
    std::size_t done = 0;
    // An empty list still makes one pass, so ExifTool problems show as they would for any list.
    for (const std::vector<std::size_t>& pass : passes(paths, applyBatchSize(paths.size()))) {
        if (pass.empty() && !paths.empty()) continue;  // its files all joined earlier passes
        std::vector<std::string> batch;
        batch.reserve(pass.size());
        for (std::size_t i : pass) batch.push_back(paths[i]);
        DateShiftApplyResult result = DateShiftEngine::apply(batch, offset, targets, exiftoolPath);
        total.updated += result.updated;
        total.failed += result.failed;
        total.creationUnchanged += result.creationUnchanged;
        if (result.exifError && std::find(messages.begin(), messages.end(), *result.exifError) == messages.end())
            messages.push_back(*result.exifError);
        // The engine lists failures in the order of its batch; their place in the whole list is kept.
        std::size_t k = 0;
        for (DateShiftFailure& failure : result.failures) {
            while (k + 1 < batch.size() && batch[k] != failure.path) ++k;
            failures.emplace_back(pass[k], std::move(failure));
        }
        done += pass.size();
        progress(done);
    }
    std::stable_sort(failures.begin(), failures.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [position, failure] : failures) total.failures.push_back(std::move(failure));
    total.exifError = joined(messages);
    return total;
}

}  // namespace quorvel
