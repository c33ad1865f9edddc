#pragma once

#include <vector>

#include "interfaces/screens/BaseScreen.h"
#include "statiques/LanguageOption.h"

// The OCR language screen. Its table is the help screen's, under the same name.
class Parameters : public BaseScreen {
    Q_OBJECT
  public:
    Parameters();

    static const std::vector<LanguageOption>& languages_options;
};
