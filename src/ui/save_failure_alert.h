#pragma once

#include <QString>

class QWidget;

namespace quorvel::SaveFailureAlert {

// Tells the user, in a modal alert, which file could not be saved and why (the reason in plain words).
// `parent`: the window the save was made from, null for the capture's own saves.
void show(const QString& path, const QString& reason, QWidget* parent = nullptr);

}  // namespace quorvel::SaveFailureAlert
