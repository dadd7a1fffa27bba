#pragma once

#include <QPointer>
#include <QWindow>

#include <vector>

namespace quorvel {

// Takes the application's visible top-level windows off the screen for as long as it lives and puts
// them back afterwards without activating them, so that a screen grab never shows them.
class OwnWindowsHidden {
public:
    OwnWindowsHidden();
    ~OwnWindowsHidden();
    OwnWindowsHidden(const OwnWindowsHidden&) = delete;
    OwnWindowsHidden& operator=(const OwnWindowsHidden&) = delete;

    // Returns once the windows just hidden are off the screen and what they covered can be grabbed.
    static void letUncoveredAreasSettle();

private:
    std::vector<QPointer<QWindow>> hidden;
};

}  // namespace quorvel
