#pragma once
// Formatting helpers of the collector files. No state, and no dependence on the machine's locale:
// amounts are always written with "." grouping and "," decimals.

#include <string>
#include <string_view>
#include <vector>

namespace siops {

// The characters "0".."9" of the text, in their order.
std::string SO_NUMEROS(std::string_view text);
// The text preceded by as many "0" as it is shorter than width (in characters); a longer text as is.
std::string ZEROS_ESQUERDA(std::string_view text, int width);
// Characters 1, 2, 3-4, 5-6, 7-8 and 9-10 of the code joined by "."; a group past the end of the
// code is empty and characters after the 10th are dropped (always five dots).
std::string FORMATA_CODIGO_SIOPS(std::string_view code);
// The last day (28..31) of the month (1..12) of the year; another month raises AppError.
int ULTIMO_DIA_MES(int month, int year);
// The value written as fixed-point text with `decimals` decimals (after it is taken to 18
// significant digits; halves rounded away from zero) and read back.
double ARREDONDA(int decimals, double value);

// The number format "###,##0.00": the value taken to 18 significant digits (correctly rounded,
// ties to even, as printing with that precision does), then rounded at the second decimal with
// halves away from zero; integer digits grouped in threes by ".", "," before the two decimals, a
// leading "-" for a negative result. A result that is zero has no sign (-0.001 gives "0,00").
// 0 -> 0,00; 0.125 -> 0,13; -1234.5 -> -1.234,50; 1234567.891 -> 1.234.567,89.
std::string formatMoney(double value);
// The same for an extended-precision value (the 20 % items, computed as value * 20 / 100 in long
// double, are formatted from the extended result).
std::string formatMoney(long double value);
// The same, appended to out without building a text of its own (the collector files' hot path).
void appendMoney(std::string& out, double value);
void appendMoney(std::string& out, long double value);

// An amount in whole centavos. A figure that a person or another program reads beside the
// collector files is a sum of these: each amount is taken to the centavo once, as the files write
// it, so that no total is a centavo apart from the same total elsewhere.
using Cents = long long;
// The centavos the collector file writes for the value (formatMoney's rounding); 0 for a value
// that is not finite.
Cents centsOf(double value);
// formatMoney of an amount in centavos: 123456 -> 1.234,56; -5 -> -0,05.
std::string formatCents(Cents cents);
// The amount as a plain number with two decimals, for JSON and CSV: 123456 -> 1234.56; -5 -> -0.05.
std::string centsNumber(Cents cents);

// The exchange formats' pieces, for every program that reads the JSON and CSV files: a text as a
// JSON string (quoted, escaped); amounts as a JSON list of numbers with two decimals; a text as a CSV
// field (quoted only when it holds a comma, a quote or a line break).
std::string jsonString(const std::string& text);
std::string jsonNumbers(const std::vector<Cents>& values);
std::string csvField(const std::string& text);

}  // namespace siops
