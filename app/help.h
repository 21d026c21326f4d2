#pragma once
// The help command: the user manual opened with the desktop's viewer.

#include <string>

// File name of the manual.
inline constexpr const char* kHelpFileName = "MELVOKartixHilfe.pdf";

// Environment variable naming a program that opens the manual instead of the
// desktop's default viewer (tests, desktops without a viewer set up).
inline constexpr const char* kOpenerVariable = "QUORVANE_OPENER";

// The manual next to the program, or in the installed data folder.
std::string HelpFilePath();

// Opens the document at path without waiting and without a shell: started
// as the single argument of the program named by kOpenerVariable when set,
// else handed to the desktop's default viewer. A path that does not exist
// does nothing. True when the document was handed on.
bool OpenHelpFile(const std::string& path);
