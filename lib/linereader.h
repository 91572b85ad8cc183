// Line reading on large files through a raw file descriptor.
//
// Both functions work at the descriptor's current offset (64-bit, so any
// offset of a file larger than 2 GB) and move it only relative to that
// offset. They keep no state between calls. The descriptor is opened and
// closed by the caller.
#pragma once

#include <cstddef>
#include <string>

// File-error codes left by FREADLINELARGE (see FERROR).
inline constexpr int kFErrorNone = 0;  // a line was read
inline constexpr int kFErrorEof = 257; // the end of the file: nothing was read

// The file-error code of the last FREADLINELARGE on this thread: 0 after a
// line, 257 at the end of the file, the system's error number (errno) after a
// failed read. Callers that read to the end check it after every line, so a
// failing file cannot make them loop forever.
int FERROR();

// True at the end of the file (a one-byte read reads nothing); the offset is
// unchanged. A failed read gives false.
bool FEOFLARGE(int fd);

// The next line, without its line end. CR LF, CR alone and LF alone each end
// one line (LF followed by CR is two line ends). The line is read in chunks of
// `chunkSize` bytes (default 256) and is returned whole however long it is;
// the offset then stands just after the line end. A last line without a line
// end is returned as it is. At the end of the file the result is "" with
// FERROR() 257; an empty line is "" with FERROR() 0. After a failed read the
// result is "" and FERROR() the error number.
std::string FREADLINELARGE(int fd, std::size_t chunkSize = 256);
