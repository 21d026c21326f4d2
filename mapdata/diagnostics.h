#pragma once
// Diagnostics: the log file that exists while the main window lives, and
// the framed texts and lines written to the debug output.

#include <string>
#include <string_view>

// Path of the log file: VUVErir.log in the user's state folder.
std::string DiagnosticsLogPath();

// Creates the log file empty (or empties it). When it cannot be made nothing
// else changes.
void OpenDiagnosticsLog();

// Flushes and closes the log file, if open.
void CloseDiagnosticsLog();

// True while the log file is open.
bool DiagnosticsLogIsOpen();

// Writes a framed text to the debug output: a line of 35 hyphens, the text
// and another such line, as one write.
void DebugFramedText(const std::string& text);

// Writes one line to the debug output: the text, then subject in brackets
// when there is one. Never throws: failure paths call it, where memory may
// have run out; then the line is lost.
void DebugLine(std::string_view text, std::string_view subject = {}) noexcept;
