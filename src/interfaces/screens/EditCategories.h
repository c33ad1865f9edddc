#pragma once

#include "interfaces/screens/BaseScreen.h"

class QPlainTextEdit;

// The category editor: the tree as dash-indented text, one category a line.
class EditCategories : public BaseScreen {
    Q_OBJECT
  public:
    EditCategories();

    void loadText();
    void save_text();

  private:
    QPlainTextEdit* text_box = nullptr;
};
