#pragma once

#include "interfaces/screens/BaseScreen.h"

// The home screen: recent and browsed documents.
class Landing : public BaseScreen {
    Q_OBJECT
  public:
    Landing();
};
