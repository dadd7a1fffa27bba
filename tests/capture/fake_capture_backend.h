/*
 * Implements CaptureBackend from public fields that a test fills in. The displays feed
 * shareableContent, screens and screenshot, and each screenshot is a solid fill of its display's
 * colour at the requested size. Window frames and the outcome of the desktop's pick come from
 * fields too. Screenshot requests and picks are counted, and a pick can be held for the test to
 * answer later.
 */
#pragma once

#include "platform/capture_backend.h"

#include <QColor>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace quorvel {

// A capture backend with made-up displays: each one's screenshot is filled with its own colour, and
// every request is recorded.
class FakeCaptureBackend : public CaptureBackend {
public:
    // screenshotFails makes this display's screenshot return nothing; hasScreen false leaves it
    // out of screens() while shareableContent still lists it.
    struct Display {
        uint32_t number;
        Rect frame;
        double scale;
        QColor colour;
        bool screenshotFails = false;
        bool hasScreen = true;
    };

    std::vector<Display> displays;
    // When set, shareableContent returns nothing, whatever the displays are.
    bool refuses = false;
    CaptureRefusal refusal = CaptureRefusal::noScreenAccess;

    // Appended before the display is matched, so failed screenshots are counted as well.
    std::vector<ScreenshotRequest> requests;

    // Other programs' windows, when the backend can see them; else the desktop's own pick, if offered.
    bool windowsSeen = false;
    std::vector<Rect> windows;
    bool pickOffered = false;
    PickedWindow picked;
    int picks = 0;
    // A pick the test answers later, through the held callback.
    bool holdsPick = false;
    std::function<void(PickedWindow)> heldPick;

    CaptureRefusal lastRefusal() const override { return refusal; }
    bool seesWindows() const override { return windowsSeen; }
    std::vector<Rect> windowFrames() override { return windows; }
    bool offersWindowPick() const override { return pickOffered; }
    // Counts every call. The callback is either stored for the test, replacing any earlier one, or
    // called at once with `picked`.
    void pickWindow(std::function<void(PickedWindow)> done) override {
        ++picks;
        if (holdsPick) {
            heldPick = std::move(done);
        } else {
            done(picked);
        }
    }

    std::optional<ShareableContent> shareableContent() override {
        if (refuses) {
            return std::nullopt;
        }
        ShareableContent content;
        for (const Display& display : displays) {
            // Only the display number and the frame's width and height go into the content.
            content.displays.push_back({display.number, display.frame.width, display.frame.height});
        }
        return content;
    }

    // The image takes the request's size rather than the frame's, so the caller's size sets what
    // the tests measure.
    std::optional<QImage> screenshot(const ShareableDisplay& display, const ScreenshotRequest& request) override {
        requests.push_back(request);
        for (const Display& candidate : displays) {
            if (candidate.number == display.displayID && !candidate.screenshotFails) {
                QImage image(request.width, request.height, QImage::Format_RGB32);
                image.fill(candidate.colour);
                return image;
            }
        }
        return std::nullopt;
    }

    std::vector<ScreenDescription> screens() override {
        std::vector<ScreenDescription> result;
        for (const Display& display : displays) {
            if (display.hasScreen) {
                result.push_back({display.number, display.frame, display.scale, nullptr});
            }
        }
        return result;
    }
};

}  // namespace quorvel
