/*
 * Turns the input into numbers and strings by moving one read position forward, which never passes
 * the end.
 */
#include "FuzzInput.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

uint8_t FuzzInput::byte() {
    return empty() ? 0 : data_[at_++];
}

uint32_t FuzzInput::below(uint32_t n) {
    if (n == 0) return 0;
    // Takes four bytes, high byte first, however small n is; an n of 0 takes none.
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = value << 8 | byte();
    return value % n;
}

double FuzzInput::real(double lo, double hi) {
    return lo + (hi - lo) * (below(1u << 16) / double((1u << 16) - 1));
}

std::string FuzzInput::text(std::size_t maxLength) {
    const std::size_t length = std::min<std::size_t>(byte(), maxLength);
    // The length byte may promise more than is left: 200 with 10 bytes remaining yields 10.
    const std::size_t taken = std::min(length, size_ - std::min(at_, size_));
    std::string result(reinterpret_cast<const char*>(data_ + at_), taken);
    at_ += taken;
    return result;
}

std::string FuzzInput::rest() {
    if (empty()) return {};
    std::string result(reinterpret_cast<const char*>(data_ + at_), size_ - at_);
    at_ = size_;
    return result;
}

void fuzzFailure(const std::string& what) {
    std::cerr << "fuzz invariant broken: " << what << std::endl;
    std::abort();
}
