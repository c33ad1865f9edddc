#pragma once

#include <string>
#include <vector>

// A range of code points, `end` excluded.
struct CharRange {
    int first;
    int end;
    bool operator==(const CharRange&) const = default;
};

// One OCR language the app offers: the Tesseract code that names its data
// file, its own name as shown to the user, and the characters it recognises.
struct LanguageOption {
    std::string code;
    std::string name;
    std::vector<CharRange> chars;
};
