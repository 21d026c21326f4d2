#pragma once
// Replacing a file's contents so that readers see either the old or the new
// file, never a half-written one: the bytes go to a new file beside it,
// which then takes the old one's place.

#include <string>
#include <string_view>

namespace platform {

// Writes bytes into a fresh file in the same folder (same permissions as the
// file it replaces), flushes it to disk and renames it over path; a symbolic
// link at path has its target replaced, the link stays. False with a reason
// in error when anything fails; the file at path is then untouched and no
// stray file is left behind.
bool ReplaceFileContents(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace platform
