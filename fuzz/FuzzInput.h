#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Reads the fuzzer's bytes as a stream of choices. A used-up input reads as
// zeros, so every input, however short, is a valid case.
class FuzzInput {
  public:
    FuzzInput(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return at_ >= size_; }
    uint8_t byte();
    // A number from 0 to n - 1; 0 when n is 0.
    uint32_t below(uint32_t n);
    // A real number from lo to hi.
    double real(double lo, double hi);
    // Up to maxLength bytes, the length read first.
    std::string text(std::size_t maxLength);
    // Every byte not read yet.
    std::string rest();

  private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// A broken invariant: names it and stops, which the fuzzer and the replay
// test both report as a failure of this input.
[[noreturn]] void fuzzFailure(const std::string& what);
inline void fuzzCheck(bool holds, const std::string& what) {
    if (!holds) fuzzFailure(what);
}

// The fuzzer's entry point, defined by each target.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size);
