#pragma once

#include "finder_extension/finder_integration.h"

#include <QDialog>

class QVBoxLayout;
class QWidget;

namespace quorvel {

// The management interface of the file-manager extension: the file managers found on this
// machine, what of the extension each will load, and a button per manager to install or remove
// the user-level action files.
class FinderIntegrationDialog : public QDialog {
public:
    explicit FinderIntegrationDialog(FinderIntegration integration, QWidget* parent = nullptr);

    // Shows the dialog for the current user, bringing an open one to the front.
    static void showManagementInterface();

private:
    void showStates();
    void change(FileManager manager, bool install);

    FinderIntegration integration_;
    QVBoxLayout* layout_;
    QWidget* table_ = nullptr;
};

}  // namespace quorvel
