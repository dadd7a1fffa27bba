/*
 * Builds the one text layout that all annotations use: a QTextDocument laid out against a 1×1
 * image set to 72 dots per inch, with design metrics, a 2-unit margin and wrapping at word
 * boundaries or anywhere. measuredTextHeight and drawLaidOutText each build a fresh document
 * through configureTextDocument, so measuring and drawing wrap the text at the same places.
 */
#include "editor/text_layout.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <QTextOption>

namespace quorvel {
namespace {

constexpr double textMargin = 2;

// Fonts are sized in points; laid out on a 72 dots-per-inch device one point is one canvas unit,
// whatever the screen's resolution and whatever device the text is later drawn on.
QPaintDevice& canvasUnitDevice() {
    // Made once on first use and shared by every document; C++ initializes a local static on one
    // thread only.
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_RGBA8888_Premultiplied);
        const int dotsPerMeter = 2835;  // 72 dots per inch
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return device;
}

}  // namespace

QFont annotationFont(double size) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setWeight(QFont::Medium);
    font.setPointSizeF(size);
    return font;
}

void configureTextDocument(QTextDocument& document, const QFont& font, double width) {
    document.documentLayout()->setPaintDevice(&canvasUnitDevice());
    document.setUseDesignMetrics(true);
    document.setDocumentMargin(textMargin);
    document.setDefaultFont(font);
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
    document.setTextWidth(width);
}

double measuredTextHeight(const QString& text, const QFont& font, double width) {
    QTextDocument document;
    // The document's width includes both margins, so adding them back leaves exactly `width` for
    // the text: a width of 100 gives a 104-wide document.
    configureTextDocument(document, font, width + 2 * textMargin);
    document.setPlainText(text);
    return document.size().height() - 2 * textMargin;
}

void drawLaidOutText(QPainter& painter, const QString& text, const QFont& font, const QColor& color, const QRectF& box) {
    QTextDocument document;
    configureTextDocument(document, font, box.width());
    document.setPlainText(text);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, color);
    painter.save();
    // The layout draws from its own origin, so translating puts the document's top-left corner at
    // the box's; save and restore leave the painter's transform as it was.
    painter.translate(box.topLeft());
    document.documentLayout()->draw(&painter, context);
    painter.restore();
}

}  // namespace quorvel
