#pragma once

#include "app/image_for_editor.h"

#include <QString>

#include <atomic>
#include <functional>
#include <thread>
#include <variant>

class QObject;

namespace quorvel {

// One image file read for the editor on a thread of its own, so that the program goes on answering
// (hand-overs, hot keys, the tray, its windows) however long the picture takes to decode.
class BackgroundImageLoad {
public:
    using Result = std::variant<ImageForEditor, ImageFileFailure>;

    // Starts reading `path`. When the read ends, `finished` runs with its result on the thread of
    // `context`, from its event loop; not at all once `context` is gone. `context` outlives the load.
    BackgroundImageLoad(const QString& path, QObject* context, std::function<void(Result)> finished);
    // Stops the read and waits for its thread: at once where the decoder reads the file as it decodes,
    // else when its picture is done.
    ~BackgroundImageLoad();
    BackgroundImageLoad(const BackgroundImageLoad&) = delete;
    BackgroundImageLoad& operator=(const BackgroundImageLoad&) = delete;

    // Asks the read to end early; `finished` still runs, with the stopped failure.
    void stop();
    // How much of the file the decoder has read, from 0 to 1.
    double fractionRead() const { return fraction.load(); }

    // The name the reading thread bears, for `top -H` and for tests that watch it.
    static constexpr char threadName[] = "image decode";

private:
    std::atomic<double> fraction{0};
    // Last, so that the thread has ended before the rest goes.
    std::jthread worker;
};

}  // namespace quorvel
