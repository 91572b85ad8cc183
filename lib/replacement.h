// Replacing a file safely, and the temporary files that takes.
//
// A ReplacementFile is the new contents of a file under construction. The
// bytes go to a temporary file in the target's folder (the same file
// system, so that the last step is a rename); only commit() puts it in the
// target's place, in one step, so that readers see either the whole old
// file or the whole new one, and a failure, a cancel or a kill at any
// moment before that leaves the old file byte for byte as it was.
//
// Where the file system offers anonymous files (O_TMPFILE) the temporary
// has no name until commit() links it under a short name and renames that
// over the target: a process killed while writing leaves nothing behind.
// Otherwise the temporary is named ".lsx-<pid>-<n>.tmp" from the start.
// Either way the temporary name is short, whatever the length of the
// target's name (a valid name of 255 bytes can be replaced), and it has one
// recognisable pattern: removeStaleTemporaries() clears what a killed
// process left.
//
// A symbolic link is replaced through: the file it points to gets the new
// contents and the link stays. A link that another user planted in a
// shared sticky folder is not followed (lsx::plantedLinkError), nor is a
// plain file planted there replaced (lsx::plantedFileError).
//
// Two files that belong together (a file and another made from it) are
// replaced as a pair by commitPair(): both are complete on the disk before
// either takes its name, and a failure before that leaves both old files.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace lsx {

class ReplacementFile {
public:
    // Opens the temporary beside `path`. error() tells why when it could
    // not: EISDIR when the path names a folder, EINVAL when it names
    // something else that is no ordinary file (a device, a pipe), EACCES
    // (or EROFS) when the existing file may not be written by this user,
    // EACCES also for a symbolic link on the way or a plain file that
    // another user planted in a shared sticky folder, ELOOP for a symbolic
    // link that loops or a chain of more than 40 links,
    // ENOENT for an empty path, else the system's errno. A missing file is
    // created by commit(), with the permission bits `newFileBits` (of 0777)
    // less the process's umask, as open(2) creates a file; an existing file
    // keeps its own.
    explicit ReplacementFile(const std::string& path, unsigned newFileBits = 0666);
    // Abandons a temporary that was not committed.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    bool ok() const { return error_ == 0; }
    // errno of the first failure (0: none).
    int error() const { return error_; }
    // Where the bytes go (-1 when the temporary could not be opened or is
    // closed already).
    int fd() const { return fd_; }
    // The file that commit() replaces (a symbolic link followed).
    const std::string& target() const { return target_; }

    // Appends all of the bytes to the temporary; false (and error() set)
    // when the file system took fewer. After a failure nothing more is
    // written.
    bool write(std::string_view bytes);

    // Makes the temporary the target: the old file's permission bits (a new
    // file has those given at construction less the umask), the data to the
    // disk, then the name. (While it is written, the temporary lets its
    // owner read and write it whatever bits the file ends with, so that a
    // file the owner may write but not read, 0200, can be made from.)
    // Returns 0, or the errno of the first failure; the temporary is gone
    // either way and the old file is untouched on a failure. A second call
    // returns EBADF.
    int commit();

    // Discards the temporary; the old file stays as it was.
    void abandon();

    // A name under which the temporary's bytes can be read back while it is
    // open (before commit or abandon); empty when it is closed.
    std::string contentsPath() const;

private:
    friend int commitPair(ReplacementFile& first, ReplacementFile& second);
    // The first part of commit(): permission bits, the data to the disk, a
    // name of the temporaries' pattern; the descriptor is closed. Returns
    // 0 or the errno (the temporary is gone then).
    int seal();
    // The second part: the sealed temporary takes the target's name.
    int takeName();
    // Right after the temporary is opened: remembers a new file's bits and
    // lets the owner read and write the temporary while it is written.
    void letOwnerUse();

    std::string target_;
    std::string named_; // the temporary's name; empty while it is anonymous
    int fd_ = -1;
    int error_ = 0;
    bool existed_ = false;
    unsigned mode_ = 0;    // the file's bits (an old file's own), given to it at commit
    bool widened_ = false; // the temporary has the owner's bits beyond mode_
};

// Replaces two targets as a pair, `second` being made from `first`: both
// temporaries are made complete on the disk first (as commit() does), then
// `second` takes its name and right after it `first`. Returns 0, or the
// errno of the first failure; error() of the file that failed tells which.
// A failure before the names are taken discards both temporaries and
// leaves both old files as they were. A process killed between the two
// renames (two system calls with nothing in between) leaves the new
// `second` beside the old `first`; the old files are held until both
// renames are done, so that freeing them (milliseconds for large files)
// comes after the pair is complete and the two renames follow each other
// within microseconds.
int commitPair(ReplacementFile& first, ReplacementFile& second);

// Whether anonymous temporaries are used where the file system has them
// (true by default). Tests switch them off to see the named ones.
void setAnonymousTemporaries(bool allowed);

// The process id written into a name of the temporaries' pattern
// (".lsx-<pid>-<n>.tmp"); 0 for any other name.
long temporaryOwner(std::string_view name);

// Removes the temporaries that processes of this program left in the folder
// and that are older than `startedAt` (seconds since 1970, UTC: the running
// program's start): only plain files named by the pattern above, and only
// those whose process is gone. Names of any other pattern, a folder or a
// link are never touched, since the folders are the user's. Returns the
// number of files removed.
int removeStaleTemporaries(const std::string& folder, std::time_t startedAt);

} // namespace lsx
