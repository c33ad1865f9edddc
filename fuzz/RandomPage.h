#pragma once

#include <nlohmann/json.hpp>

#include "FuzzInput.h"
#include "platform/Bitmap.h"

// What the extractor is given, drawn from the fuzzer's bytes. Shared by the
// targets that reach extrairePoints, directly or through a worker command.

// Extractor settings as the worker may receive them: each key absent, of a
// wrong kind, counting as false, or a number in a range of bounded work.
nlohmann::json randomSettings(FuzzInput& in);
// Whether settings ask for bounded work: a step of at least 0.25 degree, at
// most 24 lines a group and 64 angles. A tiny step is slow, not wrong.
bool boundedWork(const nlohmann::json& settings);
// A light quadrilateral on a dark ground, 8 to 64 pixels a side, its corners
// from the input and up to 255 bytes of noise over it: pages are found often
// enough for their corners to be checked.
Bitmap randomPage(FuzzInput& in);
