#pragma once

#include "editor/annotation.h"

#include <QGraphicsTextItem>

namespace quorvel {

// The overlay in which a text annotation is typed: transparent, plain text, laid out exactly like the
// drawn annotation, with its own typing undo. As a child of the canvas it scales with the zoom.
class AnnotationTextItem : public QGraphicsTextItem {
    Q_OBJECT

public:
    AnnotationTextItem(const Annotation& annotation, double scale, QGraphicsItem* parent);

    // Font (font size × scale, medium, no lower bound) and colour of `annotation`.
    void applyStyle(const Annotation& annotation, double scale);

signals:
    // Escape was pressed.
    void cancelled();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace quorvel
