#include "selfcheck/sample_image.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace quorvel::SampleImage {

std::optional<QImage> make(int width, int height) {
    if (width <= 0 || height <= 0) {
        return std::nullopt;
    }
    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull()) {
        return std::nullopt;
    }
    image.fill(Qt::transparent);
    const double w = width;
    const double h = height;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn with y growing upward from the bottom-left corner.
    painter.translate(0, h);
    painter.scale(1, -1);

    // The axis points 60 degrees clockwise from +x and spans the picture's extent along it, so that
    // colour A sits in the upper-left corner and colour B in the lower-right one.
    const double angle = -60.0 * std::numbers::pi / 180.0;
    const QPointF direction(std::cos(angle), std::sin(angle));
    const double halfExtent = (std::abs(w * direction.x()) + std::abs(h * direction.y())) / 2;
    const QPointF centre(w / 2, h / 2);
    QLinearGradient gradient(centre - direction * halfExtent, centre + direction * halfExtent);
    gradient.setColorAt(0, QColor::fromRgbF(0.11f, 0.16f, 0.28f));
    gradient.setColorAt(1, QColor::fromRgbF(0.30f, 0.24f, 0.42f));
    painter.fillRect(QRectF(0, 0, w, h), gradient);

    struct Card {
        QRectF rect;
        QColor colour;
    };
    const Card cards[] = {
        {{0.08 * w, 0.45 * h, 0.40 * w, 0.40 * h}, QColor::fromRgbF(0.97f, 0.97f, 0.97f, 0.95f)},
        {{0.52 * w, 0.30 * h, 0.38 * w, 0.45 * h}, QColor::fromRgbF(0.15f, 0.15f, 0.15f, 0.95f)},
        {{0.20 * w, 0.10 * h, 0.45 * w, 0.25 * h}, QColor::fromRgbF(0.20f, 0.55f, 0.85f, 0.95f)},
    };
    for (const Card& card : cards) {
        QPainterPath path;
        path.addRoundedRect(card.rect, 14, 14);
        painter.fillPath(path, card.colour);
    }
    return image;
}

}  // namespace quorvel::SampleImage
