#include "interfaces/screens/Help.h"

namespace {

const std::vector<CharRange> LATIN = {{32, 127}, {160, 255}, {256, 383}, {384, 591}};
const std::vector<CharRange> ARABIC = {{1536, 1791}};
// Latin as above with Latin Extended Additional, where Vietnamese keeps its
// letters with two marks.
const std::vector<CharRange> VIETNAMESE = {
    {32, 127}, {160, 255}, {256, 383}, {384, 591}, {7680, 7936}};
// Each script with the ASCII block, for digits and the Latin words that turn
// up in any text.
const std::vector<CharRange> CYRILLIC = {{32, 127}, {1024, 1280}};
const std::vector<CharRange> HANGUL = {{32, 127}, {4352, 4608}, {12592, 12688}, {44032, 55204}};
const std::vector<CharRange> THAI = {{32, 127}, {3584, 3712}};
// Then hiragana, katakana and the CJK Unified Ideographs, where the kanji are.
const std::vector<CharRange> JAPANESE = {{32, 127}, {12352, 12447}, {12448, 12543}, {19968, 40960}};

}  // namespace

// Each row carries its own script's ranges: a whitelist built from another
// script's would admit none of the language's letters.
const std::vector<LanguageOption> Help::languages_options = {
    {"afr", "Afrikaans", LATIN},
    {"ara", "\u202Bالعربية", ARABIC},
    {"deu", "Deutsch", LATIN},
    {"eng", "English", LATIN},
    {"epo", "Esperanto", LATIN},
    {"fra", "Français", LATIN},
    {"isl", "Íslenska", LATIN},
    {"ita", "Italiano", LATIN},
    {"jpn", "日本語 (にほんご)", JAPANESE},
    {"kor", "한국어 (韓國語) ; 조선말 (朝鮮語)", HANGUL},
    {"lat", "Latine ; lingua latina", LATIN},
    {"nld", "Nederlands", LATIN},
    {"nor", "Norsk", LATIN},
    {"pol", "Polski", LATIN},
    {"por", "Português", LATIN},
    {"rus", "русский язык", CYRILLIC},
    {"spa", "Español; castellano", LATIN},
    {"tha", "ไทย", THAI},
    {"tur", "Türkçe", LATIN},
    {"ukr", "українська мова", CYRILLIC},
    {"vie", "Tiếng Việt", VIETNAMESE},
};
