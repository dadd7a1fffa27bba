#pragma once

// The door between `quorvel` itself and the rest of the program, quorvel-program, which `quorvel` loads
// only when a start has more to do than hand its arguments to the running instance. The rest brings
// the toolkit, the image codecs and the date engines with well over a hundred libraries, whose loading
// alone takes longer than a whole handover.

namespace quorvel {

// What `quorvel` settled before loading the rest.
struct ProgramStart {
    // In the application mode: the folder the program was started in, and the primary's listening
    // socket for the application to serve (-1 when it runs alone).
    const char* workingDirectory;
    int listener;
};

// The rest's entry, found by this name: it runs the mode `argv` asks for and returns the exit status.
inline constexpr const char* programEntryName = "quorvel_program_main";
using ProgramEntry = int (*)(int argc, char** argv, const ProgramStart* start);

}  // namespace quorvel
