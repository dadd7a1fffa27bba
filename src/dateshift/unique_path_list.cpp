#include "dateshift/unique_path_list.h"

#include <utility>

namespace quorvel {

UniquePathList::UniquePathList() : positions_(0, ByPath{&paths_}, ByPath{&paths_}) {}

bool UniquePathList::add(std::string path) {
    if (contains(path)) return false;
    paths_.push_back(std::move(path));
    positions_.insert(paths_.size() - 1);
    return true;
}

void UniquePathList::truncate(std::size_t count) {
    // Each position is found through its path, so the paths go only after their positions.
    for (std::size_t position = paths_.size(); position > count; --position) positions_.erase(position - 1);
    if (count < paths_.size()) paths_.resize(count);
}

void UniquePathList::clear() { take(); }

std::vector<std::string> UniquePathList::take() {
    // Emptied containers keep their capacity; after a huge list that is most of the memory.
    positions_ = decltype(positions_)(0, ByPath{&paths_}, ByPath{&paths_});
    return std::exchange(paths_, {});
}

}  // namespace quorvel
