#pragma once

#include <QList>
#include <QTreeWidget>
#include <nlohmann/json.hpp>
#include <vector>

#include "interfaces/widgets/TextStyle.h"

// The category tree of a settings tree: one item per node, labelled by its
// `text`, with its `children` beneath it. A selection is reported as the
// item's location, its indices from the top level down.
class CategoryTree : public QTreeWidget {
    Q_OBJECT
  public:
    // `itemHeight` and `style` are given before `contentScale`, which then
    // enlarges the whole content (text, rows, indentation, arrows).
    CategoryTree(const TextStyle& style, double itemHeight, double contentScale,
                 QWidget* parent = nullptr);

    // Replaces the items by the categories of `tree` (Config::category_nodes):
    // item locations count only those.
    void setTree(const nlohmann::json& tree);
    // The selected item's location; empty when nothing is selected.
    QList<int> selectedLocation() const;
    // The item at a location, or null when there is none.
    QTreeWidgetItem* itemAt(const QList<int>& location) const;

  signals:
    void locationChanged(const QList<int>& location);

  protected:
    void drawBranches(QPainter* painter, const QRect& rect,
                      const QModelIndex& index) const override;

  private:
    void addNodes(const std::vector<const nlohmann::json*>& nodes, QTreeWidgetItem* parent);

    int rowHeight_;
    QColor ink_;
};
