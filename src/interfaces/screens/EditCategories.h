#pragma once

#include <cstddef>

#include "interfaces/screens/BaseScreen.h"

class QPlainTextEdit;

// The category editor: the tree as dash-indented text, one category a line.
class EditCategories : public BaseScreen {
    Q_OBJECT
  public:
    EditCategories();

    void loadText();
    void save_text();

    // The deepest tree the editor saves, well within what the settings file
    // reads back.
    static constexpr std::size_t MAX_TREE_DEPTH = 100;

  private:
    QPlainTextEdit* text_box = nullptr;
};
