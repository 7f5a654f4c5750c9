/*
 * Converts text between Windows-1252 bytes and UTF-8, checks and repairs UTF-8, and supplies small
 * ASCII-only text helpers and an integer parser. A private encoder and a strict decoder underlie
 * every conversion. win1252ToUtf8 maps each byte through the table for 0x80..0x9F and encodes it.
 * utf8ToWin1252 decodes and maps back. firstOutsideWin1252, isValidUtf8 and mixedToUtf8 reuse the
 * same decoder, so they agree on which bytes count as UTF-8. An undefined Windows-1252 byte
 * becomes the code point of the same number, which is what lets utf8ToWin1252 restore it.
 */
#include "shell/encoding.h"

#include <array>
#include <charconv>

#include "shell/errors.h"
#include "shell/messages.h"

namespace siops {
namespace {

// Code points of bytes 0x80..0x9F in Windows-1252; 0 marks the five undefined bytes.
constexpr std::array<char32_t, 32> kHigh = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                            0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Standard UTF-8 bit layout in one to four bytes; for example, 0x20AC gives E2 82 AC (E0|2,
// 80|0x02, 80|0x2C).
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 sequence at text[i]; returns its length, or 0 when it is not valid UTF-8.
size_t decodeUtf8(std::string_view text, size_t i, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    size_t len;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is rejected rather than read past the end.
    if (i + len > text.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Rejects overlong forms, values above U+10FFFF and surrogates. For example, C0 80 decodes to
    // 0, which is below kMin[2] = 0x80, so it is invalid.
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

}  // namespace

std::string win1252ToUtf8(std::string_view bytes) {
    std::string out;
    // One extra byte per eight is a guess at how many bytes grow to two or three; the string still
    // grows if the guess is short.
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else if (b < 0xA0) {
            // An undefined byte such as 0x81 has 0 in the table and is written as U+0081.
            const char32_t cp = kHigh[b - 0x80];
            appendUtf8(out, cp ? cp : b);
        } else {
            // Bytes 0xA0..0xFF equal their Latin-1 code points, so 0xE9 becomes C3 A9.
            appendUtf8(out, b);
        }
    }
    return out;
}

std::string utf8ToWin1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        // Runs of plain ASCII, the bulk of every file, are copied as they stand.
        size_t ascii = i;
        while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80) ++ascii;
        if (ascii > i) {
            out.append(text.data() + i, ascii - i);
            i = ascii;
            continue;
        }
        char32_t cp;
        const size_t len = decodeUtf8(text, i, cp);
        if (len == 0) {  // not UTF-8: keep the byte as it is
            out += text[i++];
            continue;
        }
        i += len;
        // The five bytes that Windows-1252 leaves undefined were read as the code points of the
        // same number: they go back to the byte they were.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF) || (cp < 0xA0 && kHigh[cp - 0x80] == 0)) {
            // The reverse of the reading rules: a code point up to 0xFF that is not one of the
            // table's characters is the byte itself, so U+00E9 gives 0xE9.
            out += static_cast<char>(cp);
            continue;
        }
        // Any other character is looked up in the table, so U+20AC at index 0 becomes 0x80. A
        // character not found, including U+0080..U+009F whose byte has a defined meaning, becomes
        // '?'.
        char mapped = '?';
        for (size_t k = 0; k < kHigh.size(); ++k) {
            if (kHigh[k] == cp) {
                mapped = static_cast<char>(0x80 + k);
                break;
            }
        }
        out += mapped;
    }
    return out;
}

std::optional<std::string> firstOutsideWin1252(std::string_view text) {
    // ASCII and invalid bytes are skipped, because both always fit Windows-1252. Each valid
    // multi-byte character is converted alone, and a result of "?" means it has no byte; a literal
    // '?' is ASCII and never reaches the test.
    for (size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t cp;
        const size_t len = decodeUtf8(text, i, cp);
        if (len == 0) {
            ++i;
            continue;
        }
        const std::string character(text.substr(i, len));
        i += len;
        if (utf8ToWin1252(character) == "?") return character;
    }
    return std::nullopt;
}

bool isValidUtf8(std::string_view bytes) {
    // An empty text counts as valid.
    for (size_t i = 0; i < bytes.size();) {
        char32_t cp;
        const size_t len = decodeUtf8(bytes, i, cp);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

std::string mixedToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        char32_t cp;
        const size_t len = decodeUtf8(bytes, i, cp);
        // Each invalid byte is converted on its own, so a lone E9 inside UTF-8 text becomes C3 A9
        // and the result stays valid UTF-8.
        if (len == 0) {
            out += win1252ToUtf8(bytes.substr(i, 1));
            ++i;
        } else {
            out.append(bytes.data() + i, len);
            i += len;
        }
    }
    return out;
}

std::string upperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string trimBlanks(std::string_view text) {
    // Only bytes up to 0x20 are trimmed. Bytes of multi-byte UTF-8 characters are all 0x80 or
    // above and are kept.
    size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
    return std::string(text.substr(b, e - b));
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    // The length test is a shortcut; upperAscii keeps the length, so equal sizes are needed
    // anyway.
    return a.size() == b.size() && upperAscii(a) == upperAscii(b);
}

bool startsWith(std::string_view text, std::string_view prefix) {
    // substr clamps to the text, so a prefix longer than the text compares as unequal.
    return text.substr(0, prefix.size()) == prefix;
}

long long toInteger(std::string_view text) {
    const std::string t = trimBlanks(text);
    long long value = 0;
    const char* first = t.data();
    const char* last = t.data() + t.size();
    // from_chars takes a '-' but not a '+', so a leading plus is stepped over. For example, " +42
    // " is trimmed to "+42" and gives 42.
    if (first != last && *first == '+') ++first;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    // An empty text, an overflow (result_out_of_range) and trailing characters such as the "x" of
    // "4x" all raise the conversion error with the untrimmed text.
    if (t.empty() || ec != std::errc() || ptr != last)
        throw conversionError(msg::notAnInteger(std::string(text)));
    return value;
}

}  // namespace siops
