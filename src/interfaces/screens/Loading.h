#pragma once

#include "interfaces/screens/BaseScreen.h"

// The splash screen: the logo and the title, then the home screen after a second.
class Loading : public BaseScreen {
    Q_OBJECT
  public:
    Loading();
};
