#pragma once

#include "dateshift/window/file_drop.h"

#include <QTableView>

namespace quorvel {

// The table of files: fixed 22-point rows, several rows selectable, sorted by name until another
// column's header is clicked, and files dropped on it taken as a drop on the whole table, never on
// a row.
class DateShiftTableView : public FileDropTarget<QTableView> {
    Q_OBJECT

public:
    explicit DateShiftTableView(FileDropHandler onDrop, QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* rows) override;

    // Gives every column its width, room for its longest text at least; call once the model is in place.
    void sizeColumns();
};

}  // namespace quorvel
