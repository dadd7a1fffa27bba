#pragma once

#include "platform/capture_backend.h"

#include <cstdint>
#include <vector>

class QScreen;

namespace quorvel::ScreenNumbers {

// A screen's number: the same monitor keeps the same number for the whole session, counted from 1 in
// the order the monitors were first seen. 0 for no screen.
uint32_t number(const QScreen* screen);

// Every screen Qt reports (one per monitor), in Qt's order, with frames in global coordinates and
// the device pixel ratio as the scale.
std::vector<ScreenDescription> describeScreens();

}  // namespace quorvel::ScreenNumbers
