#pragma once

#include <QDropEvent>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace quorvel {

using FileDropHandler = std::function<void(const std::vector<std::string>& paths)>;

// Answers a drag that carries URLs with the copy operation; ignores any other.
void acceptFileDrag(QDropEvent& event);

// The paths of the local files and folders a drop carries, in order. The drop counts as taken
// when there is at least one.
std::vector<std::string> takeFileDrop(QDropEvent& event);

// A widget that takes files and folders dropped on it as a whole and hands their paths on.
template <typename Widget>
class FileDropTarget : public Widget {
public:
    explicit FileDropTarget(FileDropHandler onDrop, QWidget* parent = nullptr) : Widget(parent), onDrop(std::move(onDrop)) {
        this->setAcceptDrops(true);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override { acceptFileDrag(*event); }
    void dragMoveEvent(QDragMoveEvent* event) override { acceptFileDrag(*event); }
    void dropEvent(QDropEvent* event) override {
        const std::vector<std::string> paths = takeFileDrop(*event);
        if (!paths.empty()) onDrop(paths);
    }

private:
    FileDropHandler onDrop;
};

}  // namespace quorvel
