// A save in a process of its own, for the tests that kill one half-way: writes SIZE patterned bytes
// (SEED) to PATH through writeFileAtomically. Nothing else is written before, so that the process's
// first write(2) is the save's own. Exits 0 when written; otherwise prints the reason and exits 1.
#include "image_output/atomic_file.h"
#include "patterned_bytes.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: write_file_child PATH SIZE SEED\n");
        return 2;
    }
    const std::string bytes = quorvel::patternedBytes(std::strtoul(argv[2], nullptr, 10),
                                                      static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)));
    if (const auto failure = quorvel::writeFileAtomically(argv[1], bytes)) {
        std::fprintf(stderr, "%s\n", failure->reason.c_str());
        return 1;
    }
    return 0;
}
