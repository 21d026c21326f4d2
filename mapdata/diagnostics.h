#pragma once
// Diagnostics: the log file that exists while the main window lives.

#include <string>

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
