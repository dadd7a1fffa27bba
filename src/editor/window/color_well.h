#pragma once

#include <QColor>
#include <QToolButton>

namespace quorvel {

// A button that shows a colour and lets the user pick another in the desktop's colour dialog.
class ColorWell : public QToolButton {
    Q_OBJECT

public:
    explicit ColorWell(QColor color, QWidget* parent = nullptr);

    QColor color() const { return current; }
    // Shows `color` without announcing it.
    void setColor(QColor color);
    // What picking `color` in the dialog does: shows it and announces it.
    void choose(QColor color);

signals:
    void colorChosen();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void openDialog();

    QColor current;
};

}  // namespace quorvel
