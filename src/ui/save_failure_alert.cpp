/*
 * Builds a warning alert that names the unsaved file by its last path part only, with the reason
 * beneath it and a single OK button.
 */
#include "ui/save_failure_alert.h"

#include "ui/modal_alert.h"

#include <QFileInfo>

namespace quorvel::SaveFailureAlert {

void show(const QString& path, const QString& reason, QWidget* parent) {
    ModalAlert::run({QStringLiteral("The file \u201c%1\u201d couldn't be saved.").arg(QFileInfo(path).fileName()), reason,
                     {QStringLiteral("OK")}, ModalAlert::Icon::warning, parent});
}

}  // namespace quorvel::SaveFailureAlert
