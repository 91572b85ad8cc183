// Files, folders and facts about the computer.
//
// Paths are UTF-8 texts; the folder separator is "/". Folder results end with
// "/". Paths that may come from older settings (Windows paths) are split at
// both "/" and "\" where a name is taken apart (GETPATHCOMPONENTS).
// File masks follow the classic wildcard rules: "*" any run of characters,
// "?" one character, "*.*" every name, matched without regard to case; names
// starting with "." are hidden and left out of listings. Wildcards apply to
// the last component only: the folder part of a mask is taken as it stands
// (a Linux folder name may hold "*" or "?").
//
// No function here throws or shows a message: failures are results (false,
// 0, an empty text or list).
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// Drive-type codes (GETDRIVETYPDATEI).
inline constexpr int kDriveUnknown = 0; // undetermined (the file system cannot be asked)
inline constexpr int kDriveNoRoot = 1;  // the path and none of its parents exist
inline constexpr int kDriveRemovable = 2;
inline constexpr int kDriveFixed = 3;
inline constexpr int kDriveRemote = 4; // a network file system (NFS, SMB/CIFS, 9P, AFS, Ceph, FUSE)
inline constexpr int kDriveCdRom = 5;  // ISO 9660 or UDF
inline constexpr int kDriveRamDisk = 6; // tmpfs, ramfs

// Drive type of the file system that holds the path (statfs of the path or
// of its nearest existing parent, as a drive's root answers for every path on
// it; a relative path is taken from the working folder). 1 for an empty path,
// 0 when the file system cannot be asked.
int GETDRIVETYPDATEI(const std::string& path);

// True when the file exists (a folder is no file). A name holding "*" or "?"
// that is no file of exactly that name is a mask: true when at least one
// ordinary file matches it (folders do not count).
bool FFILE(const std::string& name);

// True when the path (one trailing separator removed) is an existing folder.
// An ordinary file of that name is not a folder.
bool ISDIR(const std::string& path);

// Creates one folder level. True when the folder exists afterwards; false when
// it cannot be created or an ordinary file stands in its place.
bool DIRMAKEEX(const std::string& path);

// Creates the folder with every missing level, outermost first. True when the
// whole path is a folder afterwards; levels created before a failure stay.
bool DIRMAKEPATH(const std::string& path);

// One row of a folder listing.
struct DirEntry {
    std::string name;                   // file name without folder
    std::uint64_t size = 0;             // bytes
    std::chrono::year_month_day date{}; // last modification, local day
    std::string time;                   // last modification, local "hh:mm:ss"
    std::string attributes;             // "A" ordinary file, "AR" when not writable by its owner
    std::string folder;                 // the folder part of the mask that found the row (column 6)
    std::int64_t modified = 0;          // last modification, seconds since 1970-01-01 UTC
};

// The ordinary files matching each mask, the rows of all masks concatenated
// in mask order; each mask's rows sorted by name without regard to case.
std::vector<DirEntry> DIRECTORYA(const std::vector<std::string>& masks);

// Splits a path into drive ("C:" only for a Windows path, else ""), folder
// (up to and including the last separator), name (last component without its
// extension) and extension (from the last dot of the last component, dot
// included). Each non-null pointer receives its part: driveAndFolder, drive,
// folder, name, extension. Returns name plus extension.
std::string GETPATHCOMPONENTS(const std::string& path, std::string* driveAndFolder = nullptr,
                              std::string* drive = nullptr, std::string* folder = nullptr,
                              std::string* name = nullptr, std::string* extension = nullptr);

// Drive and folder part of the path: "/a/b/" for "/a/b/file.txt", "" for a bare name.
std::string GETPATHALONE(const std::string& path);

// The logon name of the user running the program, or "".
std::string GETNETUSERNAME();

// The help-viewer zone settings exist on no Linux system: nothing to do; 0.
int SETREGCHMHELP();

// Memory figures: selector 0 total physical memory in bytes, 1 available
// physical memory in bytes, 100 memory load in percent (whole number). Any
// other selector, or a failed query, gives 0.
double MEMORYEX(int selector);

// The folders where installed programs live, each ending in "/": the list set
// by lsx::setProgramFolders, by default /opt/, /usr/local/, /usr/lib/. Only
// those that exist as folders are returned.
std::vector<std::string> GETINSTPATH();

// The folder (ending in "/") holding the program file `programFile` of an
// installed program, or "". With a folder name: first programFolder/folderName/
// for every program folder (the last hit wins); without a hit, the two-level
// scan of the program folders (first hit wins). Names are used as given
// (Linux names are case-sensitive), only trimmed of blanks. An empty program
// file name gives "" at once.
std::string GETAPPPATH(const std::string& programFile = "", const std::string& folderName = "");

namespace lsx {

// True when the path names an existing ordinary file (a symbolic link is
// followed; folders, devices and an empty path are no files). Unlike FFILE,
// "*" and "?" are plain characters of the name.
bool isFile(const std::string& path);

// What tells a file unchanged since it was last read: the file it is (device
// and file number), its size, its modification time and its change time, to
// the nanosecond as the file system keeps them, as the system reports them
// for its name (links followed). A rewrite in place moves the change time
// even when the old modification time is put back (no user tool sets the
// change time); a copy renamed into the name is another file, whatever time
// it carries. present is false when the name leads to no regular file.
//   A stamp tells what the volume keeps, and a FAT or exFAT volume keeps
// less: no change time, modification times in steps of up to two seconds
// and, with some drivers, a file number that stays with the name. There a
// rewrite with the old
// time put back, or within one step, keeps the stamp; what must know the
// bytes compares their digest (lib/digest.h) once the stamp is unchanged.
struct FileStamp {
    // A time as the file system keeps it.
    struct Time {
        std::int64_t sec = 0; // [s since the epoch]
        long nsec = 0;
        friend bool operator==(const Time&, const Time&) = default;
    };

    bool present = false;
    std::uint64_t device = 0, inode = 0;
    std::uint64_t size = 0; // [bytes]
    Time modified, changed;

    static FileStamp of(const std::string& path);

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The call FileStamp::of asks a file's status with: stat(2) until it is
// replaced. A test puts in its place one that tells what a volume keeping
// less tells; the call it replaces is returned (null: stat(2)).
using StatusCall = int (*)(const char* path, struct stat* status);
StatusCall replaceStampStatus(StatusCall call);

// True when two names denote one file: both name one existing file (the
// same device and file number, so a hard link or a symbolic link to the file
// is the file), or, where one of them does not exist yet, both come to the
// same canonical form: made absolute against the working folder, "." and
// ".." resolved and the symbolic links of every existing leading part
// followed (the missing rest is compared as written). Letter case counts;
// an empty name is no file.
bool sameFile(const std::string& a, const std::string& b);

// Why a file of the given mode (st_mode) is no ordinary file that can be
// read or replaced as one: 0 for an ordinary file, EISDIR for a folder,
// EINVAL for anything else (a device, a pipe, a socket).
int notPlainFileError(unsigned mode);

// Whether a symbolic link may be followed to write through it. A link that
// lies in a sticky folder every user may write (such as /tmp) and belongs
// neither to the user (the effective id) nor to the folder's owner may
// have been planted by another user to turn a write onto a file the user
// never named; it is not followed (as the kernel's protected_symlinks rule
// has it, whether that is on or not). 0, or EACCES for such a link.
// Anything that is no link, or that cannot be looked at, gives 0: the open
// that follows tells its own reason.
int plantedLinkError(const std::string& path);

// The file that a write to `path` reaches: the symbolic links of its last
// component followed one by one (a relative link from its own folder), each
// judged by plantedLinkError. 0 and the file in `target` (the path itself
// when it is no link; a link to a missing file gives that file, which a
// write creates); or EACCES and the refused link in `target`; or, as the
// kernel counts, ELOOP when a 41st link follows 40 (`target` is that link).
int followLinksForWriting(const std::string& path, std::string& target);

// Whether a plain file may be written in place. A plain file that lies in a
// sticky folder every user may write and belongs neither to the user (the
// effective id) nor to the folder's owner may have been planted by another
// user to receive what the user writes, and to be read by that user later;
// it is not written (as the kernel's protected_regular rule has it, whether
// that is on or not). 0, or EACCES for such a file. Anything that is no
// plain file, or that cannot be looked at, gives 0.
int plantedFileError(const std::string& path);

// Opens a file without ever waiting: `flags` as for open(2) (O_RDONLY to
// read; O_WRONLY or O_RDWR, with O_APPEND, O_CREAT or O_TRUNC, to write),
// `mode` for a file that O_CREAT makes. What is no plain file is refused
// before it is opened, where that can be told, and else right after the
// open, which never waits (O_NONBLOCK: a pipe would wait for a writer or a
// reader, a device for its line): EISDIR for a folder, EINVAL for a pipe,
// a device or a socket. To write, the links are followed as
// followLinksForWriting says (EACCES for a planted one) and the file they
// reach is opened without following a link that took its place meanwhile;
// a plain file another user planted (plantedFileError) is refused with
// EACCES, also one put in the file's place meanwhile, and O_TRUNC empties
// the file only once it is judged.
// The descriptor (close-on-exec, reads and writes blocking as usual), or
// -1 with errno set.
int openPlainFile(const std::string& path, int flags, unsigned mode = 0666);

// The same, to read, as a stdio stream ("rb"); null with errno set.
std::FILE* openPlainStream(const std::string& path);

// The folder with a "/" at its end (an empty text stays empty).
std::string withSlash(std::string folder);

// The absolute folder of a file, ending in "/": the name made absolute
// against the working folder, "." and ".." resolved as written (symbolic
// links are not followed), its last component left out; "/" for a file in
// the root folder.
std::string absoluteFolderOf(const std::string& file);

// Replaces the program folders that GETINSTPATH offers (tests, settings).
void setProgramFolders(std::vector<std::string> folders);

// The account running the program, from the password database; empty texts
// when it cannot be looked up.
struct Account {
    std::string name; // logon name
    std::string home; // home folder
};
Account currentAccount();

// Matches a file name against a mask with the wildcard rules above.
bool wildcardMatch(std::string_view mask, std::string_view name);

// Writes all of `bytes` to the descriptor, resuming after interruptions and
// short writes. The number of bytes written: fewer only on an error, which
// errno then tells (EIO when the file took nothing).
std::size_t writeFully(int fd, std::string_view bytes);

// True when writeFully wrote every byte.
bool writeAll(int fd, std::string_view bytes);

// Writes `bytes` to `path` through a temporary file in the same folder that
// then takes the path's place (lsx::ReplacementFile, lib/replacement.h), so
// the old file stays whole until the new one is complete. Keeps the old
// file's permission bits. False (and the old file unchanged) on any failure.
bool replaceFileContents(const std::string& path, std::string_view bytes);
// The same, telling why it failed: 0 when the file was replaced, else the
// errno of the first failure (as lsx::ReplacementFile tells it: EISDIR for
// a folder, EINVAL for a device or a pipe, EACCES for a file the user may
// not write, ENOENT for an empty path).
int replaceFileContentsError(const std::string& path, std::string_view bytes);

// No bound on the size of a whole-file read.
inline constexpr std::uint64_t kAnyFileSize = UINT64_MAX;

// Reads the whole file into `bytes`: 0, or the system's reason why it
// cannot be (`bytes` then unchanged): errno of the failure, EISDIR for a
// folder and EINVAL for anything else that is no plain file (a device or a
// pipe is never waited on), EFBIG for a file of more than `limit` bytes
// (refused before anything is read, or when it grows past the limit while
// it is read) and ENOMEM when its buffer cannot be had. The buffer is
// taken once, of the file's size.
int readWholeFileError(const std::string& path, std::string& bytes,
                       std::uint64_t limit = kAnyFileSize);
// The same, false when the file cannot be read.
bool readWholeFile(const std::string& path, std::string& bytes, std::uint64_t limit = kAnyFileSize);

// Copies a file and gives the copy the source's modification time: 0, or
// the reason (an errno value) it could not. The source is read as a plain
// file (openPlainFile); the copy is written as any replaced file is
// (ReplacementFile, lib/replacement.h): whole or not at all, an existing
// target kept byte for byte on a failure, a link or a plain file another
// user planted in a shared sticky folder refused (EACCES), never followed
// or written into. A copy onto the source itself leaves it as it was.
// A copy that makes its file new gets 0666, or with CopyBits::Source the
// source's permission bits (of 0777: a private file's copy stays private),
// less the umask either way; a file that is replaced keeps its own bits.
enum class CopyBits { Umask, Source };
int copyFileKeepTimeError(const std::string& from, const std::string& to,
                          CopyBits newFileBits = CopyBits::Umask);

// Whether a write to `path` meets what another user planted in a shared
// sticky folder: a link on the way (followLinksForWriting) or whatever the
// write reaches, a plain file (plantedFileError) or anything that is no
// plain file (a pipe, a device, a socket, a folder). The write is refused
// either way (EACCES for a link or a plain file, EINVAL or EISDIR for the
// rest); this tells such a refusal from a plain lack of permission or a
// thing of the user's own under the name. False for anything else.
bool plantedName(const std::string& path);

// The reason a refused write to `path` gives the user: the system's text
// for `error`, and where the name meets what another user planted
// (plantedName), the program's own words for that (`plantedWords`) before
// it, the system's text in brackets: the system alone says only
// "Permission denied", "Invalid argument" or "Is a directory" there.
std::string writeRefusal(const std::string& path, int error, const std::string& plantedWords);

} // namespace lsx
