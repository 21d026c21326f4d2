#pragma once
// Registry emulation: one INI-style text file per root.
//
//   [Software\TURVEN\Tachograph]
//   MapPath=/srv/karten/europa
//
// Groups are key paths as written, compared without regard to ASCII case like
// registry keys; a value is the text after the first '=' with surrounding
// blanks removed. Lines starting with ';' or '#' are comments. The machine
// root's file is $QUORVANE_HKLM, else /etc/xdg/TURVEN/HKLM.ini; the user root's
// is $QUORVANE_HKCU, else $XDG_CONFIG_HOME/TURVEN/HKCU.ini.

#include <string>
#include <utility>
#include <vector>

namespace platform {

enum class RegistryRoot { LocalMachine, CurrentUser };

std::string RegistryFilePath(RegistryRoot root);

// True when the root's file holds a group of that key path.
bool RegistryKeyExists(RegistryRoot root, const std::string& keyPath);

// Appends an empty group for a missing key. Only an existing folder gets a
// file; nothing is written where that is not allowed. True when the key
// exists afterwards.
bool RegistryCreateKey(RegistryRoot root, const std::string& keyPath);

// Reads a value of a key; false when the file, the key or the value is missing.
bool RegistryReadValue(RegistryRoot root, const std::string& keyPath, const std::string& name, std::string& value);

// Sets values of a key (name, value), adding the key and any missing value
// and leaving every other line as it was. The file is replaced as a whole,
// so a reader never sees half of it; the user root's folder is made when
// missing. Names and values hold no line breaks, names no '='. False when
// the file cannot be written; it is then unchanged.
bool RegistryWriteValues(RegistryRoot root, const std::string& keyPath,
                         const std::vector<std::pair<std::string, std::string>>& values);

}  // namespace platform
