#pragma once

#include "dateshift/date_shift_offset.h"
#include "dateshift/date_shift_records.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvel {

// How many files one pass of a long apply takes. ExifTool costs a fixed start-up per run and a
// few milliseconds per file, so a list is cut into at most about twenty passes and never into
// passes so small that the start-up would dominate.
std::size_t applyBatchSize(std::size_t files);

// The engine's apply, pass by pass, so that a long run can tell how far it has come: `progress`
// hears the number of files done after each pass. Every file still has its embedded dates
// shifted before its own file dates, and each ExifTool message is reported once.
DateShiftApplyResult applyInBatches(const std::vector<std::string>& paths, const DateShiftOffset& offset,
                                    const DateShiftTargets& targets, const std::optional<std::string>& exiftoolPath,
                                    const std::function<void(std::size_t)>& progress);

}  // namespace quorvel
