#pragma once

#include "interfaces/screens/BaseScreen.h"

// The processing screen: the straightened, levelled page.
class TraitePhoto : public BaseScreen {
    Q_OBJECT
  public:
    TraitePhoto();
};
