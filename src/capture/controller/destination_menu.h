#pragma once

#include <QMenu>

namespace quorvel {

// The menu of capture destinations. While it is open, Ctrl with the first letter of a destination's
// key (C, D, S, E, T) chooses that item.
class DestinationMenu : public QMenu {
public:
    enum class Item { copy, desktop, saveAs, editor, copyText, cancel };

    DestinationMenu();

    // Which destination an action of this menu stands for.
    static Item itemOf(const QAction* action);
    // The item's title without the shortcut column.
    static QString titleOf(const QAction* action);

    // The action picked by key, for a menu whose exec() returned nothing.
    QAction* chosenByKey() const { return keyChoice; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QAction* keyChoice = nullptr;
};

}  // namespace quorvel
