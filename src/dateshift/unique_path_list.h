#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace quorvel {

// Paths in the order they were first added, each once. The look-up set holds positions in the
// list rather than copies of the paths, so a path costs its string and about 40 bytes more; with
// hundreds of thousands of files, a second copy of every path would double what the list needs.
class UniquePathList {
public:
    UniquePathList();
    UniquePathList(const UniquePathList&) = delete;
    UniquePathList& operator=(const UniquePathList&) = delete;

    // Appends the path unless it is listed already; true when it was appended.
    bool add(std::string path);
    bool contains(std::string_view path) const { return positions.find(path) != positions.end(); }

    const std::vector<std::string>& paths() const { return inOrder; }
    std::size_t size() const { return inOrder.size(); }
    // Drops every path after the first `count`, as if they had never been added.
    void truncate(std::size_t count);
    void clear();
    // Hands the paths over and leaves the list empty.
    std::vector<std::string> take();

private:
    // Hash and equality of positions by the paths they stand for, and of paths themselves, so
    // that a path can be looked up without making a position for it.
    struct ByPath {
        using is_transparent = void;
        const std::vector<std::string>* paths;
        std::string_view at(std::size_t position) const { return (*paths)[position]; }
        static std::string_view at(std::string_view path) { return path; }
        template <typename Key>
        std::size_t operator()(const Key& key) const {
            return std::hash<std::string_view>{}(at(key));
        }
        template <typename Left, typename Right>
        bool operator()(const Left& left, const Right& right) const {
            return at(left) == at(right);
        }
    };

    std::vector<std::string> inOrder;
    std::unordered_set<std::size_t, ByPath, ByPath> positions;
};

}  // namespace quorvel
