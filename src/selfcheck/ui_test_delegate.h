#pragma once

#include <QString>

#include <iostream>

class QWidget;

namespace quorvel {

class EditorWindowController;

// The UI snapshot mode: renders the editor window and the selection overlay on synthetic content to
// PNG files in a folder, one line per file on `out`, then ends the event loop.
class UITestDelegate {
public:
    explicit UITestDelegate(QString outputDirectory, std::ostream& out = std::cout);

    // The whole run; the event loop ends 0.2 seconds after it returns.
    void applicationDidFinishLaunching();

    void renderEditor();
    void renderOverlay();
    void write(QWidget& view, const QString& name);

private:
    QString outputDirectory;
    std::ostream& out;
};

// The four sample annotations on the editor's canvas, the first of them selected.
void populateForUITest(EditorWindowController& editor);

}  // namespace quorvel
