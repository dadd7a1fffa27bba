#include "dateshift/window/batched_apply.h"

#include "dateshift/date_shift_engine.h"

#include <algorithm>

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

}  // namespace

std::size_t applyBatchSize(std::size_t files) {
    return std::max(smallestBatch, (files + mostBatches - 1) / mostBatches);
}

DateShiftApplyResult applyInBatches(const std::vector<std::string>& paths, const DateShiftOffset& offset,
                                    const DateShiftTargets& targets, const std::optional<std::string>& exiftoolPath,
                                    const std::function<void(std::size_t)>& progress) {
    DateShiftApplyResult total;
    std::vector<std::string> messages;
    const std::size_t size = applyBatchSize(paths.size());
    std::size_t start = 0;
    // An empty list still makes one pass, so ExifTool problems show as they would for any list.
    do {
        const std::size_t end = std::min(paths.size(), start + size);
        const std::vector<std::string> batch(paths.begin() + static_cast<std::ptrdiff_t>(start),
                                             paths.begin() + static_cast<std::ptrdiff_t>(end));
        const DateShiftApplyResult result = DateShiftEngine::apply(batch, offset, targets, exiftoolPath);
        total.updated += result.updated;
        total.failed += result.failed;
        total.creationUnchanged += result.creationUnchanged;
        if (result.exifError && std::find(messages.begin(), messages.end(), *result.exifError) == messages.end())
            messages.push_back(*result.exifError);
        start = end;
        progress(start);
    } while (start < paths.size());
    total.exifError = joined(messages);
    return total;
}

}  // namespace quorvel
