// Terminal captures, light text on a dark ground with a block cursor, read as well as Tesseract's own
// command line reads the same pixels.
#include "support/skip_or_fail_on_ci.h"
#include "support/word_accuracy.h"
#include "text_recognition/text_recognition.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using testing_support::shareOfWordsRight;
using testing_support::wordsOf;

// One terminal look to render: a label for traces, a font family and pixel size, and whether
// glyphs are antialiased.
struct Terminal {
    const char* what;
    QString family;
    int pixelSize;
    bool smooth;
};

// The lines in a terminal's colours, a line every font height, with the block cursor where the shell
// waits: at the start of the line after `lines`, or after the last line's prompt.
QImage terminalCapture(const Terminal& terminal, const QStringList& lines, bool cursorAfterLastLine) {
    QFont font(terminal.family);
    font.setPixelSize(terminal.pixelSize);
    font.setStyleStrategy(terminal.smooth ? QFont::PreferAntialias : QFont::NoAntialias);
    const QFontMetrics metrics(font);
    // One row more when the cursor sits alone below the text; for example, two output lines with
    // the cursor below give three rows.
    const int rows = int(lines.size()) + (cursorAfterLastLine ? 0 : 1);
    // 720 pixels wide, with an 8-pixel margin above and below the rows.
    QImage capture(720, metrics.height() * rows + 16, QImage::Format_RGB32);
    capture.fill(QColor(30, 30, 30));
    QPainter painter(&capture);
    painter.setFont(font);
    painter.setPen(QColor(220, 220, 220));
    int top = 8;
    for (const QString& line : lines) {
        // drawText takes a baseline, so the ascent is added to the row's top.
        painter.drawText(8, top + metrics.ascent(), line);
        top += metrics.height();
    }
    // After a prompt the cursor starts where the last line's text ends, on that line's row;
    // otherwise it starts at the left margin of the row below.
    const int cursorLeft = 8 + (cursorAfterLastLine ? metrics.horizontalAdvance(lines.last()) : 0);
    const int cursorTop = cursorAfterLastLine ? top - metrics.height() : top;
    // The block is one 'M' wide and a full line high, in the text colour.
    painter.fillRect(cursorLeft, cursorTop, metrics.horizontalAdvance(QLatin1Char('M')), metrics.height(),
                     QColor(220, 220, 220));
    return capture;
}

QString ourReading(const QImage& capture) {
    // recognizeText is given 8-bit grey pixels with width, height and row stride.
    const QImage grey = capture.convertToFormat(QImage::Format_Grayscale8);
    const auto read = recognizeText({grey.constBits(), grey.width(), grey.height(), int(grey.bytesPerLine())},
                                    recognitionLanguages("C", installedRecognitionLanguages()));
    // A failed reading gives empty text, which the checks then score as nothing read.
    return read ? QString::fromStdString(read->text) : QString();
}

QString commandLineReading(const QImage& capture, const QString& tesseract) {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("capture.png"));
    // The command line reads a file, so the capture goes through a PNG in a temporary folder that
    // is removed when the folder object goes out of scope.
    capture.save(file);
    QProcess reader;
    reader.start(tesseract, {file, QStringLiteral("-"), QStringLiteral("-l"), QStringLiteral("eng")});
    // Waits up to two minutes; whatever reached standard output (the "-" output argument) by then
    // is the reading.
    reader.waitForFinished(120000);
    return QString::fromUtf8(reader.readAllStandardOutput());
}

TEST(TerminalCaptureTest, EveryWordIsReadAsWellAsByTesseractsCommandLineAndNoLineIsAdded) {
    const QString tesseract = QStandardPaths::findExecutable(QStringLiteral("tesseract"));
    if (tesseract.isEmpty()) {
        QUORVEL_SKIP_OR_FAIL_ON_CI("the comparison needs Tesseract's command line (tesseract-ocr)");
    }
    if (!QFontDatabase::families().contains(QStringLiteral("Terminus"))) {
        QUORVEL_SKIP_OR_FAIL_ON_CI("the bitmap font sample needs Terminus (fonts-terminus-otb)");
    }
    const Terminal terminals[] = {
        {"a bitmap font", QStringLiteral("Terminus"), 14, false},
        {"a small monospace font", QStringLiteral("DejaVu Sans Mono"), 11, true},
    };
    // The first sample ends with output and puts the cursor alone on the next line; the second
    // ends on a prompt with the cursor right after it.
    const QStringList output = {QStringLiteral("Build finished: 3 warnings, no errors"),
                                QStringLiteral("Next run scheduled for Friday morning")};
    const QStringList prompt = {QStringLiteral("user@host:~/projects$ make test"),
                                QStringLiteral("Next run scheduled for Friday morning"),
                                QStringLiteral("user@host:~/projects$ ")};
    for (const Terminal& terminal : terminals) {
        for (const auto& [lines, cursorAfterLastLine] : {std::pair{output, false}, std::pair{prompt, true}}) {
            const QImage capture = terminalCapture(terminal, lines, cursorAfterLastLine);
            const QString ours = ourReading(capture);
            const QString theirs = commandLineReading(capture, tesseract);
            const QStringList expected = wordsOf(lines.join(QLatin1Char('\n')));
            SCOPED_TRACE(std::string(terminal.what) + (cursorAfterLastLine ? ", cursor after a prompt" : ", cursor below") +
                         "\nours:\n" + ours.toStdString() + "\nthe command line's:\n" + theirs.toStdString());
            // Ours must get at least as large a share of the words, in order, as the command line
            // does.
            EXPECT_GE(shareOfWordsRight(expected, wordsOf(ours)), shareOfWordsRight(expected, wordsOf(theirs)));
            // "Next" opens the second line in both samples, beside or just above the cursor's row,
            // so losing it shows the cursor spoiling the nearby line.
            EXPECT_TRUE(wordsOf(ours).contains(QStringLiteral("Next"))) << "the line above the cursor lost its first word";
            EXPECT_FALSE(ours.contains(QStringLiteral("\n\n"))) << "an empty line the picture does not have";
            // Lines are joined with single newlines: two lines give one, three give two, and a row
            // holding only the cursor adds none.
            EXPECT_EQ(ours.count(QLatin1Char('\n')), lines.size() - 1)
                << "one line of text for each line of the picture";
        }
    }
}

}  // namespace
}  // namespace quorvel
