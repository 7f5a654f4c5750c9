#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>

#include "collector/formatting.h"
#include "shell/errors.h"

namespace siops {
namespace {

TEST(Formatting, MoneyFormatRoundsHalfAwayAfterEighteenDigits) {
    struct Case {
        double value;
        const char* expected;
    };
    const Case cases[] = {
        {0.0, "0,00"},
        {-0.0, "0,00"},
        {0.125, "0,13"},    // half away from zero, not to the even digit
        {-0.125, "-0,13"},  // away from zero on the negative side too
        {-1234.5, "-1.234,50"},
        {1234567.891, "1.234.567,89"},
        {-0.001, "0,00"},  // rounds to zero: no sign
        {-0.005, "-0,01"},
        {0.005, "0,01"},        // 0.005000000000000000104 to 18 digits is 0.00500000000000000010
        {1.005, "1,00"},        // 1.00499999999999989... to 18 digits stays below the half
        {999.995, "1.000,00"},  // 999.995000000000004547 -> carries into a new group
        {999999.999, "1.000.000,00"},
        {100, "100,00"},
        {1000, "1.000,00"},
        {12.3, "12,30"},
        {0.07, "0,07"},
        {123456789012.34, "123.456.789.012,34"},
        // 1125899906842622.625 is exact in binary and has 19 digits: to 18 digits it is a tie, which
        // goes to the even digit (...622.62), and then there is nothing left to round.
        {1125899906842622.625, "1.125.899.906.842.622,62"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatMoney(c.value), c.expected) << "value " << c.value;
}

TEST(Formatting, TwentyPercentItemsAreFormattedFromTheExtendedResult) {
    // The double 0.175 lies a hair below 0.175; times 20 / 100 in extended precision it stays below
    // 0.035 (0,03), where the same sum in double precision lands above it (0,04). 0.225 goes the
    // other way.
    EXPECT_EQ(formatMoney(static_cast<long double>(0.175) * 20 / 100), "0,03");
    EXPECT_EQ(formatMoney(static_cast<long double>(0.225) * 20 / 100), "0,05");
    EXPECT_EQ(formatMoney(static_cast<long double>(1234567.891) * 20 / 100), "246.913,58");
    EXPECT_EQ(formatMoney(static_cast<long double>(-12.5) * 20 / 100), "-2,50");
}

TEST(Formatting, ArredondaRoundsHalvesAwayFromZero) {
    struct Case {
        int decimals;
        double value;
        double expected;
    };
    const Case cases[] = {
        {2, 0.125, 0.13},   {2, -0.125, -0.13}, {2, 1.005, 1.0},
        {2, 2.675, 2.67},  // 2.67499999999999982... stays below the half at 18 digits
        {0, 2.5, 3.0},      {0, -2.5, -3.0},    {2, 1234567.891, 1234567.89},
        {3, 0.0005, 0.001}, {2, -0.001, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ARREDONDA(c.decimals, c.value), c.expected)
            << c.value << " to " << c.decimals << " decimals";
}

TEST(Formatting, SoNumerosAndZerosEsquerda) {
    EXPECT_EQ(SO_NUMEROS("3.1.2"), "312");
    EXPECT_EQ(SO_NUMEROS("versão 3.1 b"), "31");
    EXPECT_EQ(SO_NUMEROS("sem número"), "");

    struct Case {
        const char* text;
        int width;
        const char* expected;
    };
    const Case cases[] = {
        {"1", 2, "01"}, {"12", 2, "12"}, {"123", 2, "123"}, {"", 2, "00"}, {"7", 4, "0007"}};
    for (const Case& c : cases) EXPECT_EQ(ZEROS_ESQUERDA(c.text, c.width), c.expected) << c.text;
}

TEST(Formatting, FormataCodigoSiopsAlwaysYieldsFiveDots) {
    struct Case {
        const char* code;
        const char* expected;
    };
    const Case cases[] = {
        {"1112020000", "1.1.12.02.00.00"},
        {"31901100", "3.1.90.11.00."},
        {"31", "3.1...."},
        {"", "....."},
        {"1112020000999", "1.1.12.02.00.00"},  // after the 10th character nothing is written
        {"411", "4.1.1..."},
    };
    for (const Case& c : cases) EXPECT_EQ(FORMATA_CODIGO_SIOPS(c.code), c.expected) << c.code;
}

TEST(Formatting, UltimoDiaMes) {
    struct Case {
        int month, year, expected;
    };
    const Case cases[] = {{2, 2016, 29},  {2, 2015, 28}, {2, 2000, 29}, {2, 1900, 28},  {4, 2016, 30},
                          {12, 2016, 31}, {1, 2016, 31}, {6, 2016, 30}, {10, 2016, 31}, {8, 2016, 31}};
    for (const Case& c : cases)
        EXPECT_EQ(ULTIMO_DIA_MES(c.month, c.year), c.expected) << c.month << "/" << c.year;
    EXPECT_THROW(ULTIMO_DIA_MES(13, 2016), AppError);
    EXPECT_THROW(ULTIMO_DIA_MES(0, 2016), AppError);
}

}  // namespace
}  // namespace siops

namespace siops {
namespace {

// The collector files format through appendMoney; it must agree with formatMoney everywhere.
TEST(AppendMoney, AgreesWithFormatMoney) {
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.125,
                                  -0.125,
                                  0.005,
                                  -0.005,
                                  0.0049999,
                                  1234567.891,
                                  -1234.5,
                                  999.995,
                                  999999.995,
                                  1e15 + 0.5,
                                  123456789012345678.0,
                                  9.995e17,
                                  1e-300,
                                  -1e-300,
                                  5e-3,
                                  4.99e-3,
                                  1e18,
                                  1e19,
                                  1e300,
                                  -1e300};
    std::uint64_t x = 88172645463325252ull;
    for (int i = 0; i < 200000; ++i) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        const double magnitude = std::pow(10.0, static_cast<double>(x % 16)) / 1000.0;
        double v = static_cast<double>(x % 1000000007) / 1000000007.0 * magnitude;
        if (x & 1) v = -v;
        if (x & 2) v = std::round(v * 1000) / 1000;  // halves at the third decimal now and then
        values.push_back(v);
    }
    for (double v : values) {
        std::string out = "x";
        appendMoney(out, v);
        ASSERT_EQ(out, "x" + formatMoney(v)) << std::setprecision(20) << v;
        const long double extended = static_cast<long double>(v) * 20 / 100;
        std::string ext;
        appendMoney(ext, extended);
        ASSERT_EQ(ext, formatMoney(extended)) << std::setprecision(20) << v;
    }
}

}  // namespace
}  // namespace siops
