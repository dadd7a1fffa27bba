/*
 * Runs three cleanups in turn: abandoned run folders in the temporary folder, then ExifTool
 * records and staging files in the journal's default state folder.
 */
#include "dateshift/leftovers.h"

#include "dateshift/date_change_journal.h"
#include "dateshift/exiftool_runner.h"
#include "dateshift/exiftool_temporary_files.h"
#include "dateshift/temporary_files.h"

namespace quorvel {

void removeLeftoversOfKilledRuns() {
    removeAbandonedFolders(temporaryFolder(), ExiftoolRunner::runFolderPrefix);
    const std::string stateFolder = DateChangeJournal::defaultFolder();
    ExiftoolRunner::removeAbandonedRecords(stateFolder);
    removeAbandonedStagingFiles(stateFolder);
}

}  // namespace quorvel
