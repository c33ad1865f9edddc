#pragma once

#include "interfaces/screens/BaseScreen.h"

// The category editor: the tree as dash-indented text.
class EditCategories : public BaseScreen {
    Q_OBJECT
  public:
    EditCategories();
};
