/*
 * Shows a picture as a wlr layer-shell overlay surface next to the pointer, over a Wayland
 * connection of its own. create opens one transparent catcher surface covering each output, and
 * findPointer waits briefly for the compositor to send a pointer enter to one of them; that enter
 * gives both the pointer's position and its output. The first show closes every catcher and opens
 * a single badge surface of the picture's size, placed by badgePlaceBeside, with an empty input
 * region; later shows only present new pictures on it. present paints each picture into a pooled
 * shared-memory buffer, acknowledges any pending configure and commits, and keeps the images in
 * onScreen so their buffers are not reused while they are shown.
 */
#include "platform/wayland/layer_shell_badge.h"

#include "platform/wayland/wayland_logging.h"
#include "platform/wayland/wayland_outputs.h"

#include "platform/wayland/layer_shell_protocol.h"

#include <QPainter>

#include <chrono>

namespace quorvel {
namespace {

using namespace std::chrono_literals;

// With all four edges anchored and a size of 0, a catcher covers its whole output.
constexpr uint32_t allEdges = ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                              ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT;
// Anchored at the top-left corner, the badge's top and left margins give its position in points.
constexpr uint32_t topLeft = ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT;
// A surface appearing under the pointer is told so at once; this long only when the pointer is elsewhere.
constexpr auto pointerPatience = 500ms;

}  // namespace

// Returns null when the compositor, layer shell or shared memory is missing, or when no catcher
// could be opened; an output whose catcher is never configured is left out.
std::unique_ptr<LayerShellBadge> LayerShellBadge::create() {
    std::unique_ptr<WaylandOutputs> connection = WaylandOutputs::connect();
    if (connection == nullptr || connection->compositor() == nullptr || connection->layerShell() == nullptr ||
        connection->sharedMemory() == nullptr) {
        return nullptr;
    }
    std::unique_ptr<LayerShellBadge> badge(new LayerShellBadge(std::move(connection)));
    for (const auto& output : badge->connection->outputs()) {
        auto catcher = std::make_unique<Layer>();
        catcher->output = output->output;
        if (badge->open(*catcher, allEdges, QSize(0, 0), QPoint(0, 0))) {
            badge->catchers.push_back(std::move(catcher));
        }
    }
    if (badge->catchers.empty()) {
        return nullptr;
    }
    // A badge is still returned; show then uses the first catcher's output and its top-right
    // corner.
    if (!badge->findPointer()) {
        qCDebug(lcWayland, "the compositor did not say where the pointer is; the badge goes to a corner");
    }
    return badge;
}

LayerShellBadge::LayerShellBadge(std::unique_ptr<WaylandOutputs> connection) : connection(std::move(connection)) {}

// close does nothing on a layer that is already closed, so catchers that show closed earlier pass
// through unharmed.
LayerShellBadge::~LayerShellBadge() {
    close(badge);
    for (const auto& catcher : catchers) {
        close(*catcher);
    }
    if (pointer != nullptr) {
        wl_pointer_destroy(pointer);
    }
    // Once the compositor has answered, it has taken the badge off: a screen copy asked for after this,
    // on any connection, is without it.
    connection->update();
}

bool LayerShellBadge::open(Layer& into, uint32_t anchor, QSize size, QPoint margin) {
    // The first callback stores the serial and size for present to acknowledge; the second marks
    // the layer closed, after which present draws nothing on it.
    static const zwlr_layer_surface_v1_listener layerListener{
        [](void* data, zwlr_layer_surface_v1*, uint32_t serial, uint32_t width, uint32_t height) {
            auto* layer = static_cast<Layer*>(data);
            layer->configureSerial = serial;
            layer->size = QSize(static_cast<int>(width), static_cast<int>(height));
        },
        [](void* data, zwlr_layer_surface_v1*) { static_cast<Layer*>(data)->closed = true; }};
    into.surface = wl_compositor_create_surface(connection->compositor());
    into.layer = zwlr_layer_shell_v1_get_layer_surface(connection->layerShell(), into.surface, into.output,
                                                       ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "quorvel-badge");
    zwlr_layer_surface_v1_add_listener(into.layer, &layerListener, &into);
    zwlr_layer_surface_v1_set_anchor(into.layer, anchor);
    zwlr_layer_surface_v1_set_size(into.layer, static_cast<uint32_t>(size.width()), static_cast<uint32_t>(size.height()));
    // Only the top and left margins are set, margin.y() and margin.x(), which place the surface
    // when it is anchored top-left.
    zwlr_layer_surface_v1_set_margin(into.layer, margin.y(), 0, 0, margin.x());
    // Measured from the output's edges, whatever bars reserve.
    zwlr_layer_surface_v1_set_exclusive_zone(into.layer, -1);
    // The surface never takes keyboard focus.
    zwlr_layer_surface_v1_set_keyboard_interactivity(into.layer, 0);
    // This first commit carries no buffer; it asks for the configure event that the wait below
    // allows 2 s for.
    wl_surface_commit(into.surface);
    // A timeout, a broken connection and a closed event all count as failure, and the surface is
    // torn down again.
    if (!connection->dispatchUntil([&into] { return into.configureSerial.has_value() || into.closed; }, 2s) ||
        into.closed) {
        qCWarning(lcWayland, "the compositor gave the badge no place on the screen");
        close(into);
        return false;
    }
    return true;
}

// The layer surface is destroyed before its wl_surface, and both pointers are nulled so that a
// second close does nothing.
void LayerShellBadge::close(Layer& layer) {
    if (layer.layer != nullptr) {
        zwlr_layer_surface_v1_destroy(layer.layer);
        wl_surface_destroy(layer.surface);
    }
    layer.layer = nullptr;
    layer.surface = nullptr;
}

// False without a seat that has a pointer, or when no enter reaches a catcher within
// pointerPatience.
bool LayerShellBadge::findPointer() {
    if (connection->seat() == nullptr || !connection->seatHasPointer()) {
        return false;
    }
    // A first-version seat's pointer sends no events past the axis; the later ones, which differ between
    // libwayland releases, stay empty.
    static const wl_pointer_listener pointerListener = [] {
        wl_pointer_listener listener{};
        // Only an enter on one of the catchers counts; for a full-output catcher, surface
        // coordinates are points from the output's top-left corner, and wl_fixed_to_int truncates,
        // so 100.75 becomes 100.
        listener.enter = [](void* data, wl_pointer*, uint32_t, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
            auto* self = static_cast<LayerShellBadge*>(data);
            for (const auto& catcher : self->catchers) {
                if (surface != nullptr && surface == catcher->surface) {
                    self->pointerAt = QPoint(wl_fixed_to_int(x), wl_fixed_to_int(y));
                    self->pointerCatcher = catcher.get();
                }
            }
        };
        // Each slot for an event the pointer may send needs a function, even one that does
        // nothing.
        listener.leave = [](void*, wl_pointer*, uint32_t, wl_surface*) {};
        listener.motion = [](void*, wl_pointer*, uint32_t, wl_fixed_t, wl_fixed_t) {};
        listener.button = [](void*, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t) {};
        listener.axis = [](void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {};
        return listener;
    }();
    // The pointer and its listener exist before the catchers get buffers, so the enter sent when
    // they appear reaches this listener.
    pointer = wl_seat_get_pointer(connection->seat());
    wl_pointer_add_listener(pointer, &pointerListener, this);
    // A surface appears only once it has a buffer, so each catcher gets a fully transparent one of
    // its configured size.
    for (const auto& catcher : catchers) {
        QImage clear(catcher->size, QImage::Format_ARGB32_Premultiplied);
        clear.fill(Qt::transparent);
        present(*catcher, clear);
    }
    // pointerAt stays empty on a timeout.
    return connection->dispatchUntil([this] { return pointerAt.has_value(); }, pointerPatience);
}

// catchers is never empty after create, and after show the Layer objects stay in it with their
// output and size.
const LayerShellBadge::Layer& LayerShellBadge::chosenCatcher() const {
    return pointerCatcher != nullptr ? *pointerCatcher : *catchers.front();
}

// Matched by wl_output pointer; null if the connection has since dropped that output.
const WaylandOutputs::Output* LayerShellBadge::chosenOutput() const {
    for (const auto& output : connection->outputs()) {
        if (output->output == chosenCatcher().output) {
            return output.get();
        }
    }
    return nullptr;
}

std::string LayerShellBadge::outputName() const {
    const WaylandOutputs::Output* output = chosenOutput();
    return output != nullptr ? output->name : std::string();
}

// 1 when the output is unknown.
double LayerShellBadge::pixelRatio() const {
    const WaylandOutputs::Output* output = chosenOutput();
    return output != nullptr ? output->scale : 1;
}

// Only the first call opens the badge; later calls keep its size, place and buffer scale, whatever
// size the new picture has.
void LayerShellBadge::show(const QImage& picture) {
    if (badge.surface == nullptr) {
        // Surface size in points: 200x100 pixels at a ratio of 2 give 100x50.
        const QSize points = (QSizeF(picture.size()) / picture.devicePixelRatio()).toSize();
        const QSize outputSize = chosenCatcher().size;
        // Without the pointer's place, the output's top-right corner.
        const QPoint aim = pointerAt.value_or(QPoint(outputSize.width(), 0));
        // The place is relative to the output's top-left corner, as the margins need.
        const QPoint place = badgePlaceBeside(aim, points, QRect(QPoint(0, 0), outputSize));
        badge.output = chosenCatcher().output;
        // The catchers go before the badge opens, so no transparent surface stays over the outputs
        // taking pointer input.
        for (const auto& catcher : catchers) {
            close(*catcher);
        }
        // Drops the catchers' clear images, which frees their buffers for reuse.
        onScreen.clear();
        // On failure badge.surface is null again, so the next show tries once more.
        if (!open(badge, topLeft, points, place)) {
            return;
        }
        // An empty input region lets every click pass through the badge.
        wl_region* nothing = wl_compositor_create_region(connection->compositor());
        wl_surface_set_input_region(badge.surface, nothing);
        wl_region_destroy(nothing);
        // The buffer scale is an integer; a ratio of 2.0 gives 2.
        wl_surface_set_buffer_scale(badge.surface, static_cast<int32_t>(picture.devicePixelRatio()));
    }
    present(badge, picture);
}

// Does nothing for a layer that was never opened, has been closed, or that the compositor closed.
void LayerShellBadge::present(Layer& layer, const QImage& picture) {
    if (layer.layer == nullptr || layer.closed) {
        return;
    }
    const auto width = static_cast<uint32_t>(picture.width());
    const auto height = static_cast<uint32_t>(picture.height());
    ScreencopyBuffers::Buffer* buffer =
        pool.take(connection->sharedMemory(), {WL_SHM_FORMAT_ARGB8888, width, height, width * 4});
    if (buffer == nullptr) {
        qCWarning(lcWayland, "no shared memory for the badge");
        return;
    }
    // pool.image marks the buffer lent, so take does not hand it out again while this image or any
    // copy of it lives.
    QImage target = pool.image(*buffer, QImage::Format_ARGB32_Premultiplied);
    QImage source = picture;
    // With a ratio of 1, drawImage copies pixel for pixel instead of scaling by the picture's
    // ratio.
    source.setDevicePixelRatio(1);
    QPainter painter(&target);
    // Source mode replaces the buffer's old contents, alpha included, instead of blending onto
    // them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), source);
    painter.end();
    // A pending configure is acknowledged before the commit that carries the buffer, and the
    // serial is reset so it is acknowledged only once.
    if (layer.configureSerial) {
        zwlr_layer_surface_v1_ack_configure(layer.layer, *layer.configureSerial);
        layer.configureSerial.reset();
    }
    wl_surface_attach(layer.surface, ScreencopyBuffers::waylandBuffer(*buffer), 0, 0);
    // Damage is given in buffer pixels, which the version-4 wl_compositor makes available.
    wl_surface_damage_buffer(layer.surface, 0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height));
    wl_surface_commit(layer.surface);
    wl_display_flush(connection->display());
    // Keeps the buffer out of the pool while the compositor may read it: the last picture of each surface.
    if (&layer == &badge) {
        onScreen.clear();
    }
    onScreen.push_back(target);
}

}  // namespace quorvel
