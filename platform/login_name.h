#pragma once
// The name the user logged in with.

#include <string>

namespace platform {

// The login name of the process's user: the password database's entry for
// the real user id, else $LOGNAME or $USER; empty when none is known.
std::string LoginName();

}  // namespace platform
