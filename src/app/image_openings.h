#pragma once

#include "app/background_image_load.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>

class QProgressDialog;

namespace quorvel {

// Image files being opened for the editor, each read on a thread of its own. A file that takes more than
// half a second gets a progress dialog; its Cancel stops the read and forgets the file at once, while the
// thread ends in the background.
class ImageOpenings : public QObject {
public:
    static constexpr int dialogAfterMs = 500;

    using Opened = std::function<void(const QString& path, BackgroundImageLoad::Result result)>;

    // `opened` receives each file's image or failure, from the event loop; nothing for a cancelled one.
    explicit ImageOpenings(Opened opened);
    // Stops every read and waits for its thread.
    ~ImageOpenings() override;

    void open(const QString& path);

private:
    struct Opening {
        std::uint64_t id;
        QString path;
        std::unique_ptr<QTimer> dialogDelay;
        std::unique_ptr<QProgressDialog> dialog;
        bool cancelled = false;
        // Last, so that its thread has ended before the dialog goes.
        std::unique_ptr<BackgroundImageLoad> load;
    };

    void showDialog(Opening& opening);
    void finish(std::uint64_t id, BackgroundImageLoad::Result result);

    Opened opened;
    std::list<Opening> openings;
    std::uint64_t nextId = 0;
    // Moves the bars of the dialogs on screen.
    QTimer progressTick;
};

}  // namespace quorvel
