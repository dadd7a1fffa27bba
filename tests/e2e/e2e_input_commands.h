#pragma once

#include <wayland-client.h>

#include <functional>
#include <iostream>
#include <sstream>
#include <string>

// The loop of the tests' input clients: one command a line on standard input, carried out by `perform`
// (false for a command it does not know), answered "ok" once the compositor has taken it; "sync" does
// nothing and is answered likewise, which tells that the client is up and has what it needs. Returns the
// exit status: 0 at the end of the input, 1 when the connection broke.
inline int answerInputCommands(wl_display* display,
                               const std::function<bool(const std::string& command, std::istringstream& words)>& perform) {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command != "sync" && !perform(command, words)) {
            std::cout << "unknown command" << std::endl;
            continue;
        }
        if (wl_display_roundtrip(display) < 0) {
            return 1;
        }
        std::cout << "ok" << std::endl;
    }
    return 0;
}
