#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QPainter;
class QRectF;
class QTextDocument;

namespace quorvel {

// The desktop's general font at medium weight, `size` canvas units (image pixels) high.
QFont annotationFont(double size);

// The one text layout of annotations, shared by drawing, fitting heights and the editing overlay so
// that text wraps at the same place in all three: plain text 2 pixels inside a box `width` wide,
// wrapped by word (a word longer than the line breaks inside it), measured in canvas units.
void configureTextDocument(QTextDocument& document, const QFont& font, double width);

// The height of `text` laid out at `width` inside the 2-pixel margin, the margins excluded.
double measuredTextHeight(const QString& text, const QFont& font, double width);

// Draws `text` laid out in `box` (its top-left corner and width; the height does not clip).
void drawLaidOutText(QPainter& painter, const QString& text, const QFont& font, const QColor& color, const QRectF& box);

}  // namespace quorvel
