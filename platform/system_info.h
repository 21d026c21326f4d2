#pragma once
// Small system services: program location, tick counter, debug output,
// per-user folders.

#include <cstdint>
#include <string>

namespace platform {

// Full path of the running executable; empty when it cannot be read.
std::string ProgramFilePath();

// Folder of the running executable with a trailing '/'; empty when unknown.
std::string ProgramFolder();

// A file that ships with the program: the program folder + name when that
// exists (the build tree), else the data folder of an installed program
// (program folder + "../share/quorvane/" + name) when that exists, else the
// program folder + name, so a caller's existence test fails as before.
std::string FindProgramFile(const std::string& name);

// Milliseconds of a monotonic clock, wrapping like a 32-bit tick counter.
uint32_t TickCount();

// Writes the text to standard error in one call, so lines of different
// threads never mix inside a line.
void DebugOutput(const std::string& text);

// printf-style formatting into DebugOutput.
void DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The user's state folder ($XDG_STATE_HOME, else ~/.local/state), no trailing '/'.
std::string UserStateFolder();

// A folder private to this user (mode 0700, owned by the user) for instance
// locks, the local channel and the hand-off block: $XDG_RUNTIME_DIR/quorvane,
// else quorvane-<uid> in the temp folder, else (when that name is taken: wrong
// owner, open permissions, a symbolic link in its place) quorvane-runtime in
// the user's cache folder, with a diagnostic line. Empty when no safe folder
// can be had.
std::string PrivateRuntimeFolder();

}  // namespace platform
