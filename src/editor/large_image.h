#pragma once

#include <QImage>
#include <QSize>

namespace quorvel {

// A new image with uninitialised pixels. Large ones live in transparent huge pages where the system
// offers them: on a virtual machine, copying and painting a 5K bitmap held in small pages costs
// several times more. Null when the memory cannot be had.
QImage newLargeImage(QSize size, QImage::Format format);

}  // namespace quorvel
