#pragma once

#include <string>

#include "statiques/Traduction.h"

// The interface texts, by key. Each answer is in the device language when the
// table has a text in it, else in English; the language is read again on
// every call and only a supported one replaces the last.
class Traductions {
  public:
    // A key that is not in the table raises std::out_of_range naming it.
    static const std::string& texte(const std::string& nom);
    static const TexteTable& textes();

    // The current language; "en" until the device reports a supported one.
    static inline std::string langue = "en";
};
