#pragma once

#include "interfaces/screens/BaseScreen.h"

// The camera screen: the live scanner and the shutter.
class CameraScan : public BaseScreen {
    Q_OBJECT
  public:
    CameraScan();
};
