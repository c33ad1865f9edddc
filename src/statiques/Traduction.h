#pragma once

#include <map>
#include <string>
#include <vector>

// One row of a string table: the text of each language code. An absent column
// and an empty one both mean "no text in that language".
using TexteEntry = std::map<std::string, std::string>;
using TexteTable = std::map<std::string, TexteEntry>;

// The older string table: the empty key and entries that no screen asks for
// any more. It chooses its language like Traductions but has no English
// fallback. It also holds what both tables share: the older rows, the
// language choice and the look-up by key.
class Traduction {
  public:
    // The text of `nom` in `langue`, empty when that column is absent. A key
    // that is not in the table raises std::out_of_range naming it.
    static const std::string& texte(const std::string& nom);
    static const TexteTable& textes();

    // The current language; it only changes to a supported code.
    static inline std::string langue = "en";

    // The codes the tables answer to, in order; "zh-TW" is read as "zh-CN".
    static const std::vector<std::string>& supported();
    // The language in force once the device reports `device`: that code when
    // it is supported ("zh-TW" as "zh-CN"), otherwise `current` unchanged.
    static std::string chooseLangue(const std::string& device, const std::string& current);
    static const TexteEntry& entry(const TexteTable& table, const std::string& nom);
    static const std::string& column(const TexteEntry& row, const std::string& code);
};
