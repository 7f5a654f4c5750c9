#pragma once
// Windows-1252 <-> UTF-8. Files and database text shared with Windows programs are 8-bit
// Windows-1252; inside the program every text is UTF-8.

#include <optional>
#include <string>
#include <string_view>

namespace siops {

std::string win1252ToUtf8(std::string_view bytes);
// Characters that Windows-1252 cannot hold become '?'. Invalid UTF-8 bytes are taken as Windows-1252.
std::string utf8ToWin1252(std::string_view text);
bool isValidUtf8(std::string_view bytes);
// UTF-8 where the bytes are UTF-8: each valid sequence kept, every other byte read as Windows-1252.
// The result is valid UTF-8; for valid UTF-8 it is the bytes themselves.
std::string mixedToUtf8(std::string_view bytes);
// The first character of a UTF-8 text that Windows-1252 cannot hold (as its UTF-8 bytes), or
// nothing when every character fits. Bytes that are not UTF-8 are taken as Windows-1252, as above.
std::optional<std::string> firstOutsideWin1252(std::string_view text);

// Upper case of the letters a to z only; every other byte (accented letters included) unchanged.
std::string upperAscii(std::string_view text);
std::string trimBlanks(std::string_view text);              // blanks and control characters at both ends
bool equalsNoCase(std::string_view a, std::string_view b);  // a-z/A-Z folded only
bool startsWith(std::string_view text, std::string_view prefix);

// A whole integer in decimal text (optional sign, surrounding blanks allowed); otherwise raises the
// conversion error "'<text>' não é um número inteiro válido" (msg::notAnInteger).
long long toInteger(std::string_view text);

}  // namespace siops
