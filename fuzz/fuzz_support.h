#pragma once
// What the fuzz targets share: the way a broken rule is reported, and a reader of the input.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace siops::fuzz {

// A rule that does not hold: one line on standard error, then abort (libFuzzer keeps the input; the
// corpus replay of the ordinary tests fails on it).
[[noreturn]] inline void broken(const char* rule, const std::string& detail = {}) {
    std::fprintf(stderr, "fuzz: rule broken: %s%s%s\n", rule, detail.empty() ? "" : ": ", detail.c_str());
    std::abort();
}

inline void check(bool holds, const char* rule, const std::string& detail = {}) {
    if (!holds) broken(rule, detail);
}

// Reads the input front to back; past its end every read gives zeros or an empty text.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    template <class T>
    T take() {
        T value{};
        const std::size_t n = std::min(sizeof(T), size_ - pos_);
        if (n > 0) std::memcpy(&value, data_ + pos_, n);
        pos_ += n;
        return value;
    }
    // The bytes up to the next NUL (which is skipped), or to the end.
    std::string text() {
        std::size_t end = pos_;
        while (end < size_ && data_[end] != 0) ++end;
        std::string t(reinterpret_cast<const char*>(data_ + pos_), end - pos_);
        pos_ = end < size_ ? end + 1 : end;
        return t;
    }
    std::string rest() {
        std::string t(reinterpret_cast<const char*>(data_ + pos_), size_ - pos_);
        pos_ = size_;
        return t;
    }
    bool atEnd() const { return pos_ >= size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

}  // namespace siops::fuzz
