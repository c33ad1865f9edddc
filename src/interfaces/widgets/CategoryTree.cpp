/*
 * Shows nested categories as a tree and turns the selection into a location, the list of child
 * indexes from the top level down. setTree() adds items in the order Config returns the nodes, so
 * an index means the same in both. selectedLocation() climbs from an item to its root, and
 * itemAt() walks the other way. One row height, fixed at construction, governs the rows, the
 * indentation and the arrows.
 */
#include "interfaces/widgets/CategoryTree.h"

#include <QHeaderView>
#include <QPainter>
#include <cmath>

#include "statiques/Config.h"

// The row height is rounded and never below 1: an item height of 40 at scale 1.5 gives rows of 60
// and an indentation of 36.
CategoryTree::CategoryTree(const TextStyle& style, double itemHeight, double contentScale,
                           QWidget* parent)
    : QTreeWidget(parent),
      rowHeight_(std::max(1, int(std::lround(itemHeight * contentScale)))),
      ink_(style.color) {
    TextStyle scaled = style;
    scaled.size *= contentScale;
    setFont(scaled.qfont());
    setHeaderHidden(true);
    setColumnCount(1);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIndentation(int(rowHeight_ * 0.6));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFocusPolicy(Qt::NoFocus);
    // Colours are padded to six hex digits, since a value such as 0xFF would otherwise come out as
    // "ff", which is no valid colour.
    setStyleSheet(QString("QTreeWidget { background: #%1; color: #%2; border: 1px solid #7FA9C6;"
                          " border-radius: 6px; }"
                          "QTreeWidget::item { height: %3px; }"
                          "QTreeWidget::item:selected { background: #%4; color: #%5; }")
                      .arg(Config::COLOR_BACKGROUND_2, 6, 16, QChar('0'))
                      .arg(Config::COLOR_TXT_DARK, 6, 16, QChar('0'))
                      .arg(rowHeight_)
                      .arg(Config::COLOR_ICONE, 6, 16, QChar('0'))
                      .arg(Config::COLOR_BACKGROUND_2, 6, 16, QChar('0')));
    // The location is empty when the selection has been cleared.
    connect(this, &QTreeWidget::itemSelectionChanged, this,
            [this] { emit locationChanged(selectedLocation()); });
    // On a phone a tap on a category opens it, so its sub-categories show.
    connect(this, &QTreeWidget::itemClicked, this, [](QTreeWidgetItem* item) {
        if (item->childCount() > 0) item->setExpanded(true);
    });
}

void CategoryTree::setTree(const nlohmann::json& tree) {
    clear();
    addNodes(Config::category_nodes(tree), nullptr);
}

void CategoryTree::addNodes(const std::vector<const nlohmann::json*>& nodes,
                            QTreeWidgetItem* parent) {
    for (const nlohmann::json* node : nodes) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
        item->setText(0, QString::fromStdString((*node)["text"].get<std::string>()));
        item->setSizeHint(0, QSize(0, rowHeight_));
        // The recursion ends at a node without sub-categories, whose list is empty.
        addNodes(Config::sub_categories(*node), item);
    }
}

QList<int> CategoryTree::selectedLocation() const {
    QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.isEmpty()) return {};
    QList<int> location;
    // Climbing meets the deepest index first, hence the prepending: the second child of the first
    // top-level item gives 0, 1.
    for (QTreeWidgetItem* item = selected.front(); item; item = item->parent()) {
        location.prepend(item->parent() ? item->parent()->indexOfChild(item)
                                        : indexOfTopLevelItem(item));
    }
    return location;
}

// Returns null for an empty location, and as soon as an index has no item at its level.
QTreeWidgetItem* CategoryTree::itemAt(const QList<int>& location) const {
    QTreeWidgetItem* item = nullptr;
    for (int index : location) {
        item = item ? item->child(index) : topLevelItem(index);
        if (!item) return nullptr;
    }
    return item;
}

void CategoryTree::drawBranches(QPainter* painter, const QRect& rect,
                                const QModelIndex& index) const {
    // The style's arrows keep their desktop size; these follow the row height.
    if (!model()->hasChildren(index)) return;
    double side = rowHeight_ * 0.28;
    // The arrow sits in the middle of the last indentation step, just before the text: with an
    // indentation of 36, 18 left of the right edge.
    QPointF c(rect.right() - indentation() / 2.0, rect.center().y());
    QPolygonF arrow;
    // Points down when the row is open, right when it is closed.
    if (isExpanded(index)) {
        arrow << QPointF(c.x() - side / 2, c.y() - side / 4)
              << QPointF(c.x() + side / 2, c.y() - side / 4) << QPointF(c.x(), c.y() + side / 2);
    } else {
        arrow << QPointF(c.x() - side / 4, c.y() - side / 2)
              << QPointF(c.x() - side / 4, c.y() + side / 2) << QPointF(c.x() + side / 2, c.y());
    }
    // The view goes on drawing with this painter, so its pen, brush and hints are put back
    // afterwards.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(ink_);
    painter->drawPolygon(arrow);
    painter->restore();
}
