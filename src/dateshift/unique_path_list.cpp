#include "dateshift/unique_path_list.h"

#include <utility>

namespace quorvel {

UniquePathList::UniquePathList() : positions(0, ByPath{&inOrder}, ByPath{&inOrder}) {}

bool UniquePathList::add(std::string path) {
    if (contains(path)) return false;
    inOrder.push_back(std::move(path));
    positions.insert(inOrder.size() - 1);
    return true;
}

void UniquePathList::truncate(std::size_t count) {
    // Each position is found through its path, so the paths go only after their positions.
    for (std::size_t position = inOrder.size(); position > count; --position) positions.erase(position - 1);
    if (count < inOrder.size()) inOrder.resize(count);
}

void UniquePathList::clear() { take(); }

std::vector<std::string> UniquePathList::take() {
    // Emptied containers keep their capacity; after a huge list that is most of the memory.
    positions = decltype(positions)(0, ByPath{&inOrder}, ByPath{&inOrder});
    return std::exchange(inOrder, {});
}

}  // namespace quorvel
