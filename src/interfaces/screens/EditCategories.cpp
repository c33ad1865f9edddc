#include "interfaces/screens/EditCategories.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Main.h"
#include "interfaces/ScreenRoot.h"
#include "interfaces/widgets/Button.h"
#include "statiques/Config.h"
#include "statiques/MaterialDesignIcons.h"
#include "statiques/Traductions.h"

using nlohmann::json;

namespace {

QString hex(uint32_t rgb) {
    return QString("#%1").arg(rgb, 6, 16, QChar('0'));
}

void writeLines(const std::vector<const json*>& nodes, int depth, std::string& out) {
    for (const json* node : nodes) {
        out += std::string(size_t(depth), '-') + (*node)["text"].get<std::string>() + "\n";
        writeLines(Config::sub_categories(*node), depth + 1, out);
    }
}

struct Node {
    std::string text;
    std::vector<std::unique_ptr<Node>> children;
    bool hasChildren = false;
};

json toJson(const std::vector<std::unique_ptr<Node>>& nodes) {
    json list = json::array();
    for (const auto& node : nodes)
        list.push_back({{"text", node->text},
                        {"children", node->hasChildren ? toJson(node->children) : json()}});
    return list;
}

std::vector<std::string> lines(std::string text) {
    for (char& c : text)
        if (c == '\r') c = '\n';
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

}  // namespace

EditCategories::EditCategories() {
    auto* title = add(new QLabel(QString::fromStdString(Traductions::texte("editCategories"))));
    TextStyle titleStyle = Main::police_claire;
    titleStyle.size *= 0.5;
    titleStyle.align = Qt::AlignCenter;
    titleStyle.applyTo(*title);
    // Light text needs a dark ground: on the pale panel it could not be read.
    title->setStyleSheet(QString("background: %1;").arg(hex(Config::COLOR_TXT_DARK)));
    Main::setCoords(title, 0, 0, 100, 5);

    text_box = add(new QPlainTextEdit);
    text_box->setObjectName("text_box");
    TextStyle boxStyle = Main::police_claire;
    boxStyle.size *= 0.7;
    boxStyle.applyTo(*text_box);
    text_box->setStyleSheet(QString("QPlainTextEdit { background: %1; color: %2; border: 1px solid "
                                    "#7FA9C6; border-radius: 6px; }")
                                .arg(hex(Config::COLOR_TXT_DARK), hex(Config::COLOR_TXT_LIGHT)));
    text_box->setLineWrapMode(QPlainTextEdit::NoWrap);
    Main::setCoords(text_box, 3, 5, 94, 50);
    loadText();

    add(Main::button_nav(MaterialDesignIcons::keyboard_return.texture(), "Save", 15, 20, 88))
        ->setObjectName("back");
    add(Main::button_action(
            MaterialDesignIcons::check.texture(),
            [this](QWidget* target) {
                save_text();
                ScreenRoot::gotoScreenEvent("Save")(target);
            },
            15, 80, 88))
        ->setObjectName("confirm");
}

void EditCategories::loadText() {
    std::string text;
    writeLines(Config::category_nodes(Config::categories()), 0, text);
    text_box->setPlainText(QString::fromStdString(text));
}

void EditCategories::save_text() {
    std::vector<std::unique_ptr<Node>> top;
    // The lines that may still take children: each deeper than the one before.
    std::vector<std::pair<size_t, Node*>> open;
    for (const std::string& line : lines(text_box->toPlainText().toStdString())) {
        const size_t depth = line.find_first_not_of('-') == std::string::npos
                                 ? line.size()
                                 : line.find_first_not_of('-');
        auto node = std::make_unique<Node>();
        node->text = line.substr(depth);
        Node* added = node.get();
        while (!open.empty() && open.back().first >= depth)
            open.pop_back();
        // A tree deeper than the settings file can be read back would lose
        // every category at the next start: deeper lines stay at the limit.
        while (open.size() >= MAX_TREE_DEPTH)
            open.pop_back();
        // A dashed line with no shallower line before it has nothing to hang
        // under, so it stands at the top level; made of dashes only, it names
        // nothing there (and would come back as an empty line, which is
        // dropped), so it is left out.
        if (depth > 0 && open.empty() && node->text.empty()) continue;
        if (depth == 0 || open.empty()) {
            top.push_back(std::move(node));
        } else {
            Node* parent = open.back().second;
            parent->hasChildren = true;
            parent->children.push_back(std::move(node));
        }
        open.emplace_back(depth, added);
    }
    Config::categories(toJson(top));
}
