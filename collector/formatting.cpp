#include "collector/formatting.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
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

    bool isZero() const { return digits.find_first_not_of('0') == std::string::npos; }
};

// The value to 18 significant digits. std::to_chars prints the exact binary value correctly
// rounded to the precision asked for (ties to even), whatever the locale.
template <class Float>
Decimal toDecimal18(Float value) {
    char buf[128];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 17);
    Decimal d;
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
    d.pointPos = exponent + 1;
    return d;
}

// Rounds at `decimals` places after the point, halves away from zero.
void roundAt(Decimal& d, int decimals) {
    const long keep = static_cast<long>(d.pointPos) + decimals;
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    if (keep >= static_cast<long>(d.digits.size())) return;
    const bool up = d.digits[keep] >= '5';
    d.digits.resize(keep);
    if (!up) return;
    long i = keep - 1;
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
        return i >= 0 && i < static_cast<long>(d.digits.size()) ? d.digits[i] : '0';
    };
    std::string integer;
    for (long i = 0; i < d.pointPos; ++i) integer += digitAt(i);
    const std::size_t firstNonZero = integer.find_first_not_of('0');
    integer = firstNonZero == std::string::npos ? "0" : integer.substr(firstNonZero);

    std::string out;
    if (d.negative && !d.isZero()) out += '-';
    for (std::size_t i = 0; i < integer.size(); ++i) {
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

std::string ZEROS_ESQUERDA(std::string_view text, int width) {
    const long missing = static_cast<long>(width) - static_cast<long>(characters(text).size());
    return missing > 0 ? std::string(missing, '0') + std::string(text) : std::string(text);
}

std::string FORMATA_CODIGO_SIOPS(std::string_view code) {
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
    const year_month_day_last last{std::chrono::year{year},
                                   month_day_last{std::chrono::month{static_cast<unsigned>(month)}}};
    return static_cast<int>(static_cast<unsigned>(last.day()));
}

double ARREDONDA(int decimals, double value) {
    if (!std::isfinite(value)) return value;
    decimals = std::clamp(decimals, 0, 18);
    Decimal d = toDecimal18(value);
    roundAt(d, decimals);
    const std::string text = fixedText(d, decimals, 0, '.');
    double result = 0;
    std::from_chars(text.data(), text.data() + text.size(), result);
    return result;
}

std::string formatMoney(double value) { return formatMoneyOf(value); }
std::string formatMoney(long double value) { return formatMoneyOf(value); }

}  // namespace siops
