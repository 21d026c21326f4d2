#pragma once
// The string table of the main window: tool-tip texts stored under the
// command ids of the toolbar buttons.

#include <string>

// The stored text under an id (UTF-8), or an empty text when the table holds
// none. Some texts carry a tab between a short and a long form; it is part of
// the stored text.
std::string LoadStringResource(int id);
