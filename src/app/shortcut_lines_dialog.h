#pragma once

#include <QDialog>

#include <string>
#include <vector>

namespace quorvel {

// Where the compositor binds keys only from its own configuration: the lines that bind the capture
// shortcuts to the program, selectable for copying.
class ShortcutLinesDialog : public QDialog {
public:
    ShortcutLinesDialog(const QString& currentDesktop, const std::vector<std::string>& lines, QWidget* parent = nullptr);

    // Shows the dialog for this session and this program, bringing an open one to the front.
    static void showForThisSession();
};

}  // namespace quorvel
