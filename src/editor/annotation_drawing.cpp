/*
 * Paints annotations with QPainter in canvas space and supplies the measurements the canvas needs
 * around that painting: a text's style and fitted height, the area draw may touch, and a step
 * number's disc size. draw dispatches on the kind and restores every painter state it changes.
 * Pixelate and blur draw nothing here. Sizes given in points are multiplied by scale wherever they
 * are used.
 */
#include "editor/annotation_drawing.h"

#include "editor/qt_conversions.h"
#include "editor/text_layout.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quorvel {
namespace {

QPen strokePen(const Annotation& annotation, double width, Qt::PenCapStyle cap) {
    // The miter join keeps rectangle corners square. Callers choose the cap: flat for closed
    // outlines, round for lines and arrow shafts.
    return QPen(toQColor(annotation.color), width, Qt::SolidLine, cap, Qt::MiterJoin);
}

void drawStepNumber(const Annotation& annotation, QPainter& painter, const QRectF& box) {
    // The disc is the largest circle centred in the box, so a box that is not square still shows a
    // round disc. A 40 × 30 box gives a 30 disc with a 16.5 font.
    const double diameter = std::min(box.width(), box.height());
    const QRectF disc(box.center().x() - diameter / 2, box.center().y() - diameter / 2, diameter, diameter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(annotation.color));
    painter.drawEllipse(disc);
    QFont font = annotationFont(std::max(4.0, diameter * 0.55));  // room around two digits
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(toQColor(contrastingColor(annotation.color)));
    painter.drawText(disc, Qt::AlignCenter, QString::fromStdString(annotation.text));
}

}  // namespace

// Font 12 at scale 2 gives a 38.4 diameter.
double stepNumberDiameter(double fontSize, double scale) { return fontSize * scale * 1.6; }

Color contrastingColor(Color color) {
    // This is a weighted brightness with alpha ignored. Yellow (255,255,0) gives about 226, so
    // black is chosen; red (255,0,0) gives about 76, so white is chosen.
    const double luminance = 0.299 * color.red + 0.587 * color.green + 0.114 * color.blue;
    return luminance > 150 ? SystemColor::black : SystemColor::white;
}

StyledText attributedText(const Annotation& annotation, double scale) {
    // The floor of 4 keeps a small font size or scale from producing an unusably tiny font.
    return {QString::fromStdString(annotation.text), annotationFont(std::max(4.0, annotation.fontSize * scale)),
            toQColor(annotation.color)};
}

double fittingHeight(const Annotation& annotation, double scale) {
    if (annotation.text.empty()) {
        // An empty text gets one line, the same 1.4 × font height that startText gives a new box.
        return annotation.fontSize * scale * 1.4;
    }
    const StyledText styled = attributedText(annotation, scale);
    // The wrap width is the box less 4, at least 10; a 240-wide box wraps at 236.
    const double width = std::max(10.0, annotation.normalizedRect().width - 4);
    return std::ceil(measuredTextHeight(styled.text, styled.font, width)) + 8;
}

QRectF paintedArea(const Annotation& annotation, double scale) {
    const QRectF box = toQRectF(annotation.normalizedRect());
    if (annotation.kind == Annotation::Kind::text) {
        // A text is treated as reaching without limit downward, so culling never skips text that
        // flows below its box.
        constexpr double below = 1e9;
        return box.adjusted(-4, -4, 4, below);
    }
    // The kinds reaching this test are pixelate, blur, highlighter and step number, all of which
    // fill their box.
    if (annotation.isRectLike() && annotation.kind != Annotation::Kind::rectangle &&
        annotation.kind != Annotation::Kind::ellipse) {
        return box.adjusted(-2, -2, 2, 2);  // filled, with no stroke beyond the box
    }
    // Half a stroke, a miter corner and half an arrow head's base all stay within max(2w, 12).
    const double reach = std::max(2 * std::max(1.0, annotation.lineWidth * scale), 12.0);
    return box.adjusted(-reach, -reach, reach, reach);
}

void draw(const Annotation& annotation, QPainter& painter, double scale) {
    const double width = std::max(1.0, annotation.lineWidth * scale);
    const QRectF box = toQRectF(annotation.normalizedRect());
    // Save and restore keep the highlighter's composition mode and opacity from reaching the
    // annotations drawn after it.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    switch (annotation.kind) {
    case Annotation::Kind::rectangle:
        painter.setPen(strokePen(annotation, width, Qt::FlatCap));
        painter.drawRect(box);
        break;
    case Annotation::Kind::ellipse:
        painter.setPen(strokePen(annotation, width, Qt::FlatCap));
        painter.drawEllipse(box);
        break;
    case Annotation::Kind::line:
        painter.setPen(strokePen(annotation, width, Qt::RoundCap));
        painter.drawLine(toQPointF(annotation.p1), toQPointF(annotation.p2));
        break;
    case Annotation::Kind::arrow:
        drawArrow(annotation, painter, width);
        break;
    case Annotation::Kind::text:
        if (!annotation.text.empty()) {
            const StyledText styled = attributedText(annotation, scale);
            drawLaidOutText(painter, styled.text, styled.font, styled.color, box);
        }
        break;
    case Annotation::Kind::highlighter:
        // Multiply leaves dark pixels dark and tints light ones toward the colour; at 0.4 opacity
        // the result lies 40 % of the way there.
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        painter.setOpacity(highlighterStrength);
        painter.fillRect(box, toQColor(annotation.color));
        break;
    case Annotation::Kind::stepNumber:
        drawStepNumber(annotation, painter, box);
        break;
    case Annotation::Kind::pixelate:
    case Annotation::Kind::blur:
        // These are drawn by the canvas from their patches.
        break;
    }
    painter.restore();
}

void drawArrow(const Annotation& annotation, QPainter& painter, double width) {
    // The width arrives already scaled. The shaft is stroked only up to shaftEnd, inside the head,
    // and the head is filled without an outline, so its tip stays sharp.
    const ArrowGeometry arrow = arrowGeometry(annotation.p1, annotation.p2, width);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(strokePen(annotation, width, Qt::RoundCap));
    painter.drawLine(toQPointF(arrow.shaftStart), toQPointF(arrow.shaftEnd));
    QPainterPath head;
    head.moveTo(toQPointF(arrow.tip));
    head.lineTo(toQPointF(arrow.baseLeft));
    head.lineTo(toQPointF(arrow.baseRight));
    head.closeSubpath();
    painter.fillPath(head, toQColor(annotation.color));
    painter.restore();
}

}  // namespace quorvel
