#include "leftovers.h"

#include "date_change_journal.h"
#include "exiftool_runner.h"
#include "exiftool_temporary_files.h"
#include "temporary_files.h"

namespace quorvel {

void removeLeftoversOfKilledRuns() {
    removeAbandonedFolders(temporaryFolder(), ExiftoolRunner::runFolderPrefix);
    const std::string stateFolder = DateChangeJournal::defaultFolder();
    ExiftoolRunner::removeAbandonedRecords(stateFolder);
    removeAbandonedStagingFiles(stateFolder);
}

}  // namespace quorvel
