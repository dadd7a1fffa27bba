#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Which name ExifTool is given for each file of a run.
namespace quorvel::ExiftoolRunner {

struct HandOver {
    std::vector<std::string> names;                    // one per distinct file, in the order first met
    std::vector<std::vector<std::size_t>> pathsOf;     // per name: the positions of the paths leading to it
    std::vector<bool> apart;                           // per name: whether one of its paths was marked apart
    std::vector<std::optional<std::string>> problems;  // per path: why its file could not be handed over
    // The temporary files ExifTool may make beside the files given as they are.
    std::vector<std::string> temporaryFiles;
};

// Whether ExifTool can work on this absolute path itself: it fits on one line of the argument
// file, the temporary file ExifTool writes next to it ("<name>_exiftool_tmp") fits the limits
// on names and paths, is not there already (ExifTool would refuse the file, and a planted link
// would lead its writing elsewhere), and its folder lets us make that file.
bool takesAsItIs(const std::string& absolutePath);

// Each file (device and inode) once, whatever names lead to it, so that no embedded date moves
// twice. A file whose name ExifTool cannot take is given as a plain-named symbolic link made in
// `linkFolder`; ExifTool then writes its temporary file there and copies the result back into
// the file itself. Anything but a regular file is left out: it holds no embedded dates, and a
// FIFO would keep ExifTool waiting. `apart`: one flag per path, or none.
HandOver handOver(const std::vector<std::string>& absolutePaths, const std::string& linkFolder,
                  const std::vector<bool>& apart = {});

// The folder part of an absolute path; "/" for the root and for names right under it.
std::string folderOf(const std::string& absolutePath);

}  // namespace quorvel::ExiftoolRunner
