#pragma once

#include "interfaces/screens/BaseScreen.h"

class RTScanner;
class TurnedContainer;

// The camera screen: the live scanner across most of the screen, turned a
// quarter turn, with the way back home and the shutter.
class CameraScan : public BaseScreen {
    Q_OBJECT
  public:
    CameraScan();
    void dispose() override;

    RTScanner* scanner = nullptr;

  private:
    TurnedContainer* turned_ = nullptr;
};
