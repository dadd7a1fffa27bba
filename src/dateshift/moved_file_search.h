#pragma once

#include "dateshift/file_dates.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace quorvel::DateShiftEngine {

// A file to find again by its identity, and the folder it was in when last seen.
struct WantedFile {
    std::string folder;
    FileIdentity identity;
};

// Where renamed or moved files are now. Each is looked for in the folder it was in and the
// folders below, by device and inode, so whatever name it has taken there counts. Links are not
// followed, folders on devices none of the files is on are not entered (a file moved there is a
// copy), and nothing but folders is opened, so a FIFO cannot hold the search up. The walk gives
// up after `limit` entries; a file not found by then is absent from the result.
std::map<FileIdentity, std::string> findMovedFiles(const std::vector<WantedFile>& wanted, std::size_t limit = 1'000'000);

}  // namespace quorvel::DateShiftEngine
