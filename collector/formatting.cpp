/*
 * Provides locale-free number and text formatting for the collector files and the JSON and CSV
 * exchange files. All money goes through one scheme: std::to_chars gives the value's 18
 * significant digits, which are then rounded at the second decimal with halves away from zero.
 * formatMoneyOf does this with a Decimal (toDecimal18, then roundAt, then fixedText).
 * appendMoneyOf repeats the work in fixed buffers and falls back to formatMoneyOf for non-finite
 * values and for more than 18 integer digits. centsOf reads the digits of appendMoney's text back
 * as centavos, so totals match what the files show.
 */
#include "collector/formatting.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "collector/messages.h"
#include "shell/errors.h"

namespace siops {
namespace {

// The characters of a UTF-8 text, one string each.
std::vector<std::string_view> characters(std::string_view text) {
    std::vector<std::string_view> out;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = 1;
        while (i + len < text.size() && (static_cast<unsigned char>(text[i + len]) & 0xC0) == 0x80) ++len;
        out.push_back(text.substr(i, len));
        i += len;
    }
    return out;
}

// A decimal number: value = 0.<digits> x 10^pointPos, with its sign.
struct Decimal {
    bool negative = false;
    std::string digits;
    int pointPos = 0;

    // An empty digit string also counts as zero.
    bool isZero() const { return digits.find_first_not_of('0') == std::string::npos; }
};

// The value to 18 significant digits. std::to_chars prints the exact binary value correctly
// rounded to the precision asked for (ties to even), whatever the locale.
template <class Float>
Decimal toDecimal18(Float value) {
    char buf[128];
    // Precision 17 in scientific form means one digit before the point and 17 after it, 18 in all:
    // 1234.5 gives "1.23450000000000000e+03".
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 17);
    Decimal d;
    // On failure the Decimal stays empty, which reads as zero.
    if (ec != std::errc()) return d;
    const char* p = buf;
    if (*p == '-') {
        d.negative = true;
        ++p;
    }
    for (; p < end && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') d.digits += *p;
    int exponent = 0;
    if (p < end) {
        ++p;
        if (p < end && *p == '+') ++p;
        std::from_chars(p, end, exponent);
    }
    // The exponent counts from d1.d2... while the Decimal counts from 0.d1d2..., hence the +1:
    // 1234.5 gets pointPos 4.
    d.pointPos = exponent + 1;
    return d;
}

// Rounds at `decimals` places after the point, halves away from zero.
void roundAt(Decimal& d, int decimals) {
    const long keep = static_cast<long>(d.pointPos) + decimals;
    // The whole value lies beyond the kept places, so clearing the digits turns it into zero.
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    // There are no more digits than kept places, so there is nothing to round.
    if (keep >= static_cast<long>(d.digits.size())) return;
    const bool up = d.digits[keep] >= '5';
    d.digits.resize(keep);
    if (!up) return;
    long i = keep - 1;
    // Carry example: 9.996 at two decimals keeps "999", and the dropped '6' rounds up. The nines
    // become "000", and a new leading '1' with pointPos 2 gives 10.00.
    for (; i >= 0 && d.digits[i] == '9'; --i) d.digits[i] = '0';
    if (i >= 0) {
        ++d.digits[i];
    } else {
        d.digits.insert(d.digits.begin(), '1');
        ++d.pointPos;
    }
}

// Fixed-point text of a rounded decimal.
std::string fixedText(const Decimal& d, int decimals, char groupSeparator, char decimalSeparator) {
    auto digitAt = [&](long i) {
        // Places outside the stored digits read as '0', which supplies the leading zeros below 1
        // and the trailing zeros past the last digit.
        return i >= 0 && i < static_cast<long>(d.digits.size()) ? d.digits[i] : '0';
    };
    std::string integer;
    for (long i = 0; i < d.pointPos; ++i) integer += digitAt(i);
    const std::size_t firstNonZero = integer.find_first_not_of('0');
    // Leading zeros are stripped; with no integer digits at all the part is "0".
    integer = firstNonZero == std::string::npos ? "0" : integer.substr(firstNonZero);

    std::string out;
    // A result that rounds to zero gets no sign, so -0.001 gives 0,00.
    if (d.negative && !d.isZero()) out += '-';
    for (std::size_t i = 0; i < integer.size(); ++i) {
        // A separator goes before each digit that has a multiple of three digits after it:
        // "1234567" becomes 1.234.567.
        if (groupSeparator && i > 0 && (integer.size() - i) % 3 == 0) out += groupSeparator;
        out += integer[i];
    }
    if (decimals > 0) {
        out += decimalSeparator;
        for (int k = 0; k < decimals; ++k) out += digitAt(d.pointPos + k);
    }
    return out;
}

template <class Float>
std::string formatMoneyOf(Float value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    Decimal d = toDecimal18(value);
    roundAt(d, 2);
    return fixedText(d, 2, '.', ',');
}

}  // namespace

std::string SO_NUMEROS(std::string_view text) {
    std::string out;
    for (const char c : text)
        if (c >= '0' && c <= '9') out += c;
    return out;
}

namespace {
bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}
}  // namespace

std::string ZEROS_ESQUERDA(std::string_view text, int width) {
    // For ASCII text the width counts bytes; otherwise it counts UTF-8 characters, so an accented
    // text is padded by its character count.
    if (isAscii(text)) {
        const long missing = static_cast<long>(width) - static_cast<long>(text.size());
        std::string out;
        if (missing > 0) out.assign(static_cast<size_t>(missing), '0');
        out += text;
        return out;
    }
    const long missing = static_cast<long>(width) - static_cast<long>(characters(text).size());
    return missing > 0 ? std::string(missing, '0') + std::string(text) : std::string(text);
}

std::string FORMATA_CODIGO_SIOPS(std::string_view code) {
    if (isAscii(code)) {  // one character a byte
        std::string out;
        out.reserve(15);
        const auto group = [&](size_t from, size_t count) {
            // A group starting past the end stays empty and substr clips a short one: "123" gives
            // "1.2.3...", and "1234567890" gives "1.2.34.56.78.90".
            if (from < code.size()) out.append(code.substr(from, count));
        };
        group(0, 1), out += '.', group(1, 1), out += '.', group(2, 2), out += '.', group(4, 2), out += '.';
        group(6, 2), out += '.', group(8, 2);
        return out;
    }
    const std::vector<std::string_view> chars = characters(code);
    auto group = [&](std::size_t from, std::size_t count) {
        std::string g;
        for (std::size_t i = from; i < from + count && i < chars.size(); ++i) g += chars[i];
        return g;
    };
    return group(0, 1) + "." + group(1, 1) + "." + group(2, 2) + "." + group(4, 2) + "." + group(6, 2) + "." +
           group(8, 2);
}

int ULTIMO_DIA_MES(int month, int year) {
    if (month < 1 || month > 12) throw otherError(msg::kInvalidMonth + std::to_string(month));
    using namespace std::chrono;
    // year_month_day_last yields the month's last day with leap years applied, so February gives
    // 29 in a leap year and 28 otherwise.
    const year_month_day_last last{std::chrono::year{year},
                                   month_day_last{std::chrono::month{static_cast<unsigned>(month)}}};
    return static_cast<int>(static_cast<unsigned>(last.day()));
}

double ARREDONDA(int decimals, double value) {
    if (!std::isfinite(value)) return value;
    // A decimals count outside 0..18 is clamped into that range.
    decimals = std::clamp(decimals, 0, 18);
    Decimal d = toDecimal18(value);
    roundAt(d, decimals);
    const std::string text = fixedText(d, decimals, 0, '.');
    double result = 0;
    // The text uses '.' and no grouping so that from_chars can read it back. ARREDONDA(2, 2.675)
    // gives 2.67, because the double nearest 2.675 lies just below it.
    std::from_chars(text.data(), text.data() + text.size(), result);
    return result;
}

// The money format into a fixed buffer: the 18 significant digits of the value, rounded at the
// second decimal with halves away from zero, grouped. Same result as formatMoneyOf.
template <class Float>
void appendMoneyOf(std::string& out, Float value) {
    // NaN and infinities take formatMoneyOf's texts.
    if (!std::isfinite(value)) {
        out += formatMoneyOf(value);
        return;
    }
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 17);
    if (ec != std::errc()) {
        out += formatMoneyOf(value);
        return;
    }
    const char* p = buf;
    const bool negative = *p == '-';
    if (negative) ++p;
    char digits[24];
    int n = 0;
    for (; p < end && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits[n++] = *p;
    int exponent = 0;
    if (p < end) {
        ++p;
        if (p < end && *p == '+') ++p;
        std::from_chars(p, end, exponent);
    }
    // value = 0.d1d2...dn x 10^pointPos
    int pointPos = exponent + 1;
    // Digits kept: those before the point and two after it.
    int keep = pointPos + 2;
    // A negative keep means the value is below 0.001 (exponent -4 or less), which writes "0,00"
    // with no sign.
    if (keep < 0) {
        out += "0,00";
        return;
    }
    // Below 0.1 the digits start after the point: write the zeros in front (pointPos >= -2 here).
    if (pointPos < 0) {
        const int shift = -pointPos;
        // For example, 0.005 has exponent -3 and pointPos -2: its digits move two places right
        // behind "00", and pointPos becomes 0.
        std::memmove(digits + shift, digits, static_cast<size_t>(n));
        for (int i = 0; i < shift; ++i) digits[i] = '0';
        n += shift;
        pointPos = 0;
    }
    // A number with more than 18 integer digits is rare enough to take the general road.
    if (pointPos > 18) {
        out += formatMoneyOf(value);
        return;
    }
    // Recomputed after the shift; keep is now between 2 and 20.
    keep = pointPos + 2;
    char kept[24];  // at most 18 + 2 digits, plus a carry
    int k = 0;
    for (int i = 0; i < keep; ++i) kept[k++] = i < n ? digits[i] : '0';
    // The first dropped digit decides. 0.125 keeps "12", sees '5' and becomes "13", written 0,13;
    // 0.005 keeps "00" and becomes "01", written 0,01.
    if (keep < n && digits[keep] >= '5') {
        int i = k - 1;
        for (; i >= 0 && kept[i] == '9'; --i) kept[i] = '0';
        if (i >= 0) {
            ++kept[i];
        } else {
            // Every kept digit was a nine, so a leading '1' is inserted: 999.996 keeps "99999" and
            // becomes "100000", written 1.000,00.
            std::memmove(kept + 1, kept, static_cast<size_t>(k));
            kept[0] = '1';
            ++k;
            ++pointPos;
        }
    }
    // kept holds the integer digits (k - 2 of them, possibly none) and two decimals; the text is
    // built in a buffer and appended once.
    const int integerDigits = k - 2;
    int first = 0;
    while (first < integerDigits && kept[first] == '0') ++first;
    bool zero = true;
    // The zero check covers the decimals too, so a negative value that rounds to 0,00 gets no
    // sign.
    for (int i = 0; i < k; ++i) zero = zero && kept[i] == '0';
    char text[40];
    int t = 0;
    if (negative && !zero) text[t++] = '-';
    // With no non-zero integer digit, a single '0' is written before the comma.
    if (first == integerDigits) {
        text[t++] = '0';
    } else {
        for (int i = first; i < integerDigits; ++i) {
            if (i > first && (integerDigits - i) % 3 == 0) text[t++] = '.';
            text[t++] = kept[i];
        }
    }
    text[t++] = ',';
    text[t++] = k >= 2 ? kept[k - 2] : '0';
    text[t++] = k >= 1 ? kept[k - 1] : '0';
    out.append(text, static_cast<size_t>(t));
}

std::string formatMoney(double value) { return formatMoneyOf(value); }
std::string formatMoney(long double value) { return formatMoneyOf(value); }
void appendMoney(std::string& out, double value) { appendMoneyOf(out, value); }
void appendMoney(std::string& out, long double value) { appendMoneyOf(out, value); }

Cents centsOf(double value) {
    // A value that is not finite gives 0 centavos.
    if (!std::isfinite(value)) return 0;
    std::string written;
    written.reserve(48);
    appendMoneyOf(written, value);
    Cents cents = 0;
    // Every digit of the written text is read and the separators are skipped: 1234.5 writes
    // "1.234,50", which gives 123450.
    for (const char c : written)
        if (c >= '0' && c <= '9') cents = cents * 10 + (c - '0');
    // The sign comes from the text, which has no '-' on a result that rounds to zero.
    return written.front() == '-' ? -cents : cents;
}

namespace {
// The digits of |cents| with a decimal separator before the last two and the integer part grouped
// in threes by `group` (none when 0).
std::string centsText(Cents cents, char group, char decimal) {
    const bool negative = cents < 0;
    // Through unsigned so that the smallest value negates.
    unsigned long long magnitude =
        negative ? 0ULL - static_cast<unsigned long long>(cents) : static_cast<unsigned long long>(cents);
    // For example, 123456 splits into 1234 and 56, written as 1.234,56 or as 1234.56.
    const unsigned long long whole = magnitude / 100, fraction = magnitude % 100;
    std::string digits = std::to_string(whole);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (group && i > 0 && (digits.size() - i) % 3 == 0) grouped += group;
        grouped += digits[i];
    }
    std::string out = negative ? "-" : "";
    out += grouped;
    out += decimal;
    out += static_cast<char>('0' + fraction / 10);
    out += static_cast<char>('0' + fraction % 10);
    return out;
}
}  // namespace

std::string formatCents(Cents cents) { return centsText(cents, '.', ','); }
std::string centsNumber(Cents cents) { return centsText(cents, 0, '.'); }

std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

std::string jsonNumbers(const std::vector<Cents>& values) {
    std::string out = "[";
    // Items are separated by ", " and use centsNumber's '.' decimal.
    for (size_t i = 0; i < values.size(); ++i) out += (i ? ", " : "") + centsNumber(values[i]);
    return out + "]";
}

std::string csvField(const std::string& s) {
    // Only a text with a comma, quote, CR or LF is quoted, and inside the quotes each '"' is
    // doubled.
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

}  // namespace siops
