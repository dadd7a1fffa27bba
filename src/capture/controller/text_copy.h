#pragma once

#include <QImage>

namespace quorvel::TextCopy {

// Reads the text in `image` on a worker thread, then puts it on the clipboard as plain text and says
// how many words it found in a toast. The clipboard is left alone when no text is found.
void start(const QImage& image);

}  // namespace quorvel::TextCopy
