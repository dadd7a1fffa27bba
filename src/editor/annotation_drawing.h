#pragma once

#include "editor/annotation.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace quorvel {

// The text of a text annotation with its font and colour.
struct StyledText {
    QString text;
    QFont font;
    QColor color;
};

// Font size max(4, font size × scale) canvas units, medium weight, the annotation's colour.
StyledText attributedText(const Annotation& annotation, double scale);

// The height a text box needs at its current width: one line of height for an empty text,
// else the wrapped text's height rounded up, plus 8.
double fittingHeight(const Annotation& annotation, double scale);

// Where draw() may put paint, in canvas space: the box grown by the stroke, its miter corners and an
// arrow's head; a text may also run past the bottom of its box.
QRectF paintedArea(const Annotation& annotation, double scale);

// The diameter of a step number's disc for a font size in points.
double stepNumberDiameter(double fontSize, double scale);
// The highlighter's strength: the share of the way from the picture to the picture multiplied by the colour.
inline constexpr double highlighterStrength = 0.4;
// Black or white, whichever reads better on `color`.
Color contrastingColor(Color color);

// Draws the annotation in canvas space. Pixelate and blur boxes need the picture and are left to the
// canvas; a highlighter multiplies what lies below it, so it needs that drawn first.
void draw(const Annotation& annotation, QPainter& painter, double scale);
void drawArrow(const Annotation& annotation, QPainter& painter, double width);

}  // namespace quorvel
