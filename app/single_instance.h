#pragma once
// One running instance per program file, and the hand-off of a GPS file path
// from a second start to the running instance.

#include "app/params.h"

#include <string>

// Messages of the instance channel.
inline constexpr char kActivateMessage[] = "UWM_USER_ACTIVATE";  // bring the window to the front
inline constexpr char kOpenGpsMessage[] = "UWM_USER_OPENGPS";    // a path waits in the hand-off block

// Name and size of the hand-off block: a zero-terminated path.
inline constexpr char kHandOffBlockName[] = "VODODEDOZER.txt";
inline constexpr int kHandOffBlockSize = 4096;

// How long a second instance waits for the running one to handle a message [ms].
inline constexpr int kHandOffTimeoutMs = 60000;

// The instance's object name, from the program file's full path.
std::string InstanceNameFor(const std::string& programPath);

// Second-instance side: brings the running instance's window to the front
// and, when the command line names a plain argument, hands it over as an
// absolute path. A path that does not fit the block (over 4095 bytes) is not
// handed over.
void HandOffToRunningInstance(const std::string& instanceName, const CParams& params);

// Receiving side: reads the path from the hand-off block, up to its first
// zero byte. False when the block cannot be opened or mapped.
bool ReadHandOffBlock(std::string& path);
