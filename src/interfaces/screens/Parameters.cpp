#include "interfaces/screens/Parameters.h"

#include "interfaces/screens/Help.h"

// A reference bound to a static object is constant-initialised, so it is
// valid whatever order the two tables' files are initialised in.
const std::vector<LanguageOption>& Parameters::languages_options = Help::languages_options;

Parameters::Parameters() {}
