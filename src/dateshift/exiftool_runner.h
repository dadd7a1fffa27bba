#pragma once

#include "dateshift/date_shift_engine.h"
#include "dateshift/exiftool_hand_over.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The pieces of the ExifTool runner, open to tests; the engine's own entry points are
// DateShiftEngine::resolvedExiftoolPath and DateShiftEngine::runExifShift.
namespace quorvel::ExiftoolRunner {

// Where ExifTool is looked for, in order. The two places next to the program come first and are
// left out when the program's folder is unknown.
std::vector<std::string> candidates(const std::optional<std::string>& executableFolder);

// The first path at which a file exists that nobody but root and we could have put there or
// changed: it and every folder above it are owned by root or by us and are not writable by group
// or others (a sticky folder such as /tmp still lets anyone add files, so it does not count).
// Others are skipped. The result has every link resolved, so that what runs is what was checked.
// The script runs through Perl, so it needs no execute permission.
std::optional<std::string> firstTrusted(const std::vector<std::string>& paths);

// `path` itself when absolute, otherwise `path` read against `currentFolder`.
std::string absolutePath(const std::string& path, const std::string& currentFolder);

// The files of one run, all inside its private folder.
struct RunFiles {
    std::string argumentFile;  // the names ExifTool works on, one a line
    std::string errorList;     // written by ExifTool: the names it could not change
    std::string skippedList;   // written by ExifTool: the names whose type holds no embedded dates
};
RunFiles runFilesIn(const std::string& folder);

// The start of each folder a run makes in the temporary folder.
inline constexpr std::string_view runFolderPrefix = "qvl-files-";

// Perl's arguments: the script, the argument file, then the options and one shifted tag per date
// ExifTool should move, common to every command the argument file holds.
std::vector<std::string> shiftArguments(const std::string& scriptPath, const std::string& shift, const RunFiles& files);

// The argument file: the names of `handed` not marked apart, as one command, then each name
// marked apart as a command of its own.
std::string argumentList(const HandOver& handed);

// ExifTool's own words on each of `names` in its "<label><words> - <name>" lines whose words
// start with `opening` (the first such line for a name): to say why a file it listed as failed
// was not changed (label "Error: "), or which of its dates it refused to shift ("Warning: ").
std::map<std::string, std::string> wordsAbout(std::string_view standardError, std::string_view label,
                                              std::string_view opening, const std::vector<std::string>& names);

// runExifShift with a chosen interpreter; the engine always uses /usr/bin/perl.
DateShiftEngine::ExifShiftReport runExifShift(const std::string& interpreter, const std::vector<std::string>& paths,
                                              const std::string& shift, const std::string& exiftoolPath,
                                              const std::vector<bool>& apart = {});

}  // namespace quorvel::ExiftoolRunner
