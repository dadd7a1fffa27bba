#pragma once

#include "dateshift/window/file_drop.h"

#include <QTableView>

namespace quorvel {

// The table of files: fixed 22-point rows, several rows selectable, and files dropped on it taken
// as a drop on the whole table, never on a row.
class DateShiftTableView : public FileDropTarget<QTableView> {
    Q_OBJECT

public:
    explicit DateShiftTableView(FileDropHandler onDrop, QWidget* parent = nullptr);

    // Gives every column its width; call once the model is in place.
    void sizeColumns();
};

}  // namespace quorvel
