#pragma once

#include <QIcon>
#include <QSize>
#include <QString>

namespace quorvel {

// The toolbar symbol `name` (an SVG among the program's resources) drawn in the palette's button-text
// colour, so that it reads on light and dark themes. A missing symbol gives a blank image of `blankSize`.
QIcon symbolIcon(const QString& name, QSize blankSize);

}  // namespace quorvel
