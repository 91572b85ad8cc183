// The protocol log: the file SCHREIBEPROTO appends to in the protocol
// folder, which the window erases at its start, offers to edit and refuses
// as a point file, and the shell offers to keep a copy of at the end.
#pragma once

inline constexpr const char* kProtocolFileName = "protocol_lsx.log";
