#pragma once

#include "interfaces/screens/BaseScreen.h"

// The corner-adjustment screen.
class ResizePhoto : public BaseScreen {
    Q_OBJECT
  public:
    ResizePhoto();
};
