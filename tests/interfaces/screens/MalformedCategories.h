#pragma once

#include <QTreeWidgetItem>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "interfaces/widgets/CategoryTree.h"

// Category trees of a hand-edited settings file that hold nodes naming no
// category, and what of them a user is offered: the well-formed nodes, as
// dash-indented lines.
struct MalformedTree {
    std::string what;
    std::string stored;  // the "categories" value of params.json
    std::string shown;
};
inline void PrintTo(const MalformedTree& c, std::ostream* os) {
    *os << c.what;
}

inline const std::vector<MalformedTree> MALFORMED_TREES = {
    {"a number among the top level", R"([5,{"text":"A"}])", "A\n"},
    {"a list among the children", R"([{"text":"A","children":[[1]]},{"text":"B"}])", "A\nB\n"},
    {"every kind that is not an object",
     R"(["x",{"text":"A"},[{"text":"B"}],null,true,2.5,{"text":"C"}])", "A\nC\n"},
    // A node without a name takes the nodes beneath it along: they have no folder to go in.
    {"objects without a text name",
     R"([{"text":5,"children":[{"text":"under"}]},{"children":[]},{"text":"A","children":[{"text":null},{"text":"B"}]}])",
     "A\n-B\n"},
    {"passed over before the chosen one on every level",
     R"([1,{"text":"A","children":[[],{"text":"B","children":["x",{"text":"C"}]}]}])",
     "A\n-B\n--C\n"},
    {"children that are not a list",
     R"([{"text":"A","children":{"text":"B"}},{"text":"C","children":7}])", "A\nC\n"},
};

inline void writeCategories(const std::filesystem::path& saveRoot, const std::string& tree) {
    std::filesystem::create_directories(saveRoot);
    std::ofstream(saveRoot / "params.json", std::ios::binary)
        << R"({"file_save_name":"doc","categories":)" << tree << "}";
}

// The tree's items in pre-order, each as its location.
inline void collectLocations(const CategoryTree& tree, QTreeWidgetItem* item, QList<int> location,
                             std::vector<QList<int>>& out) {
    if (item) out.push_back(location);
    const int count = item ? item->childCount() : tree.topLevelItemCount();
    for (int i = 0; i < count; ++i)
        collectLocations(tree, item ? item->child(i) : tree.topLevelItem(i), location + QList{i},
                         out);
}
inline std::vector<QList<int>> itemLocations(const CategoryTree& tree) {
    std::vector<QList<int>> out;
    collectLocations(tree, nullptr, {}, out);
    return out;
}

// The items as the category editor writes the tree: one dash per level.
inline std::string shownLines(const CategoryTree& tree) {
    std::string text;
    for (const QList<int>& location : itemLocations(tree))
        text += std::string(size_t(location.size() - 1), '-') +
                tree.itemAt(location)->text(0).toStdString() + "\n";
    return text;
}
