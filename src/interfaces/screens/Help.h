#pragma once

#include <vector>

#include "interfaces/screens/BaseScreen.h"
#include "statiques/LanguageOption.h"

// The help screen. It holds the app's table of OCR languages, which the
// settings store reads at start-up and the OCR language screen lists.
class Help : public BaseScreen {
    Q_OBJECT
  public:
    Help();

    static const std::vector<LanguageOption> languages_options;
};
