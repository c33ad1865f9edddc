#include "interfaces/screens/Help.h"

namespace {

const std::vector<CharRange> LATIN = {{32, 127}, {160, 255}, {256, 383}, {384, 591}};
const std::vector<CharRange> ARABIC = {{1536, 1791}};
const std::vector<CharRange> JAPANESE = {{12352, 12447}, {12448, 12543}, {12032, 12255}};

}  // namespace

// Thirteen rows carry the Arabic range alone, whatever their script: the
// recognition builds its character list from these ranges exactly as listed.
const std::vector<LanguageOption> Help::languages_options = {
    {"afr", "Afrikaans", ARABIC},
    {"ara", "\u202Bالعربية", ARABIC},
    {"deu", "Deutsch", LATIN},
    {"eng", "English", LATIN},
    {"epo", "Esperanto", LATIN},
    {"fra", "Français", LATIN},
    {"isl", "Íslenska", ARABIC},
    {"ita", "Italiano", LATIN},
    {"jpn", "日本語 (にほんご)", JAPANESE},
    {"kor", "한국어 (韓國語) ; 조선말 (朝鮮語)", ARABIC},
    {"lat", "Latine ; lingua latina", LATIN},
    {"nld", "Nederlands", ARABIC},
    {"nor", "Norsk", ARABIC},
    {"pol", "Polski", ARABIC},
    {"por", "Português", ARABIC},
    {"rus", "русский язык", ARABIC},
    {"spa", "Español; castellano", LATIN},
    {"tha", "ไทย", ARABIC},
    {"tur", "Türkçe", ARABIC},
    {"ukr", "українська мова", ARABIC},
    {"vie", "Tiếng Việt", ARABIC},
};
