#pragma once

#include <vector>

#include "statiques/LanguageOption.h"

// The OCR language screen. Its table is the help screen's, under the same name.
class Parameters {
  public:
    static const std::vector<LanguageOption>& languages_options;
};
