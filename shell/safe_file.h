#pragma once
// Files that other programs read are written whole or not at all.

#include <string>
#include <string_view>

namespace siops {

// Writes the bytes to a new temporary file beside `path` (same folder, unique name), flushes it to
// disk once and renames it over `path`. On any failure the temporary file is removed, an existing
// file named `path` is left as it was, and AppError (ErrorKind::Other) is raised with
// safeFileWriteMessage(path, <system error>).
void writeFileAtomically(const std::string& path, std::string_view bytes);

// The error text of a failed write: it names the file and the system's reason.
std::string safeFileWriteMessage(const std::string& path, const std::string& reason);

}  // namespace siops
