#pragma once

namespace quorvel {

// Removes what runs of ours that were killed left behind: their folders in the temporary folder,
// the temporary files their ExifTool made beside the photos, and the half-written records of date
// changes in the state folder. What a live run holds stays, whichever instance or user it is, and
// so does anything that cannot be shown to be ours.
void removeLeftoversOfKilledRuns();

}  // namespace quorvel
