#pragma once

#include "interfaces/screens/BaseScreen.h"

// The save screen: name, category and date of the document.
class SavePhoto : public BaseScreen {
    Q_OBJECT
  public:
    SavePhoto();
};
