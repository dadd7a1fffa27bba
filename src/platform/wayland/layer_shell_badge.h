#pragma once

#include "platform/pointer_badge.h"
#include "platform/wayland/screencopy_buffers.h"
#include "platform/wayland/wayland_outputs.h"

#include <QImage>
#include <QPoint>
#include <QSize>

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct wl_output;
struct wl_pointer;
struct wl_surface;
struct zwlr_layer_surface_v1;

namespace quorvel {


// The badge as a layer-shell surface on the overlay layer of wlroots compositors: above every window,
// never focused, and placed where we say. Where the pointer is, the compositor tells only a surface
// under it; so a clear surface over each output first takes the pointer's position, then they give
// way to the badge on the pointer's output, which lets every click through.
class LayerShellBadge final : public PointerBadge {
public:
    // On a connection of its own; none when the compositor offers no layer shell or does not answer.
    static std::unique_ptr<LayerShellBadge> create();
    ~LayerShellBadge() override;

    double pixelRatio() const override;
    void show(const QImage& picture) override;

    // Where the compositor said the pointer was, in points from its output's top-left corner.
    std::optional<QPoint> pointerPosition() const { return pointerAt; }
    // The name of the output the badge goes to: the pointer's, or the first.
    std::string outputName() const;

private:
    // One layer surface on `output` and where it is in the configure exchange.
    struct Layer {
        wl_output* output = nullptr;
        wl_surface* surface = nullptr;
        zwlr_layer_surface_v1* layer = nullptr;
        std::optional<uint32_t> configureSerial;
        QSize size;
        bool closed = false;
    };

    explicit LayerShellBadge(std::unique_ptr<WaylandOutputs> connection);
    // A layer surface anchored as `anchor` with `size` (0 along an anchored pair of edges: all of it),
    // committed and configured; false when the compositor did not answer.
    bool open(Layer& into, uint32_t anchor, QSize size, QPoint margin);
    void close(Layer& layer);
    void present(Layer& layer, const QImage& picture);
    bool findPointer();
    // The catcher on the output the badge goes to, and that output.
    const Layer& chosenCatcher() const;
    const WaylandOutputs::Output* chosenOutput() const;

    std::unique_ptr<WaylandOutputs> connection;
    ScreencopyBuffers pool;
    std::vector<std::unique_ptr<Layer>> catchers;
    Layer badge;
    wl_pointer* pointer = nullptr;
    std::optional<QPoint> pointerAt;
    const Layer* pointerCatcher = nullptr;
    std::vector<QImage> onScreen;
};

}  // namespace quorvel
