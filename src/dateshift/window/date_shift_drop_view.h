#pragma once

#include "dateshift/window/file_drop.h"

#include <QWidget>

namespace quorvel {

// The Date Shift window's content: files and folders dropped anywhere on it are handed on.
class DateShiftDropView : public FileDropTarget<QWidget> {
public:
    using FileDropTarget::FileDropTarget;
};

}  // namespace quorvel
