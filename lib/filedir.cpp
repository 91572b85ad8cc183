/*
 * Provides the program's file helpers on Linux: wildcard matching and sorted folder listings,
 * drive kinds from statfs, folder creation, directory rows, path splitting, memory figures, and
 * the search for a program's folder among the program folders. In lsx it stamps files, tells
 * whether two names are one file, and opens, reads, copies and replaces files. openPlainFile opens
 * only plain files and never waits on a pipe or device. For writing, it follows links by hand,
 * judges each one, and refuses with EACCES a link or file that another user put in a sticky,
 * world-writable folder; writeRefusal turns that refusal back into words. The program folder list
 * is shared under a mutex, and the stamp's status call is held in an atomic.
 */
#include "lib/filedir.h"

#include "lib/replacement.h"
#include "lib/text.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <new>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using lsx::asciiLower;

// Byte length of the UTF-8 character starting with byte c (1 for stray bytes).
std::size_t utf8Length(unsigned char c)
{
    // Lead bytes F0..F4 start four-byte characters, E0..EF three and C2..DF two; F5..FF, C0, C1,
    // continuation bytes and ASCII count as one.
    if (c >= 0xF0 && c <= 0xF4)
        return 4;
    if (c >= 0xE0)
        return c <= 0xEF ? 3 : 1;
    if (c >= 0xC2)
        return 2;
    return 1;
}

// Removes one trailing "/" (not from the root "/" itself).
std::string cutTrailingSeparator(std::string path)
{
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool isFolder(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool hasWildcard(std::string_view s)
{
    return s.find_first_of("*?") != std::string_view::npos;
}

bool matchFrom(std::string_view mask, std::string_view name)
{
    // Classic backtracking over the last "*".
    std::size_t m = 0, n = 0, starM = std::string_view::npos, starN = 0;
    // Example, mask "a*c" against "abbc": "*" first takes nothing, "c" then fails on "b" twice,
    // each failure lets "*" take one more byte, and finally "c" meets "c". Letters compare without
    // regard to ASCII case, and "?" takes a whole UTF-8 character, clipped at the name's end.
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            starM = m++;
            starN = n;
        } else if (m < mask.size() && mask[m] == '?') {
            ++m;
            n += std::min(utf8Length(static_cast<unsigned char>(name[n])), name.size() - n);
        } else if (m < mask.size() && asciiLower(mask[m]) == asciiLower(name[n])) {
            ++m;
            ++n;
        } else if (starM != std::string_view::npos) {
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest of the name.
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

enum class ListKind { Files, Folders };

// A matching entry with the status stat gave for it, links followed.
struct Found {
    std::string name;
    struct stat st;
};

// The non-hidden entries of a folder of one kind whose names match the mask,
// sorted by name without regard to case.
std::vector<Found> listFolder(const std::string& folder, std::string_view mask, ListKind kind)
{
    std::vector<Found> rows;
    const std::string dirPath = folder.empty() ? "." : folder;
    DIR* dir = ::opendir(dirPath.c_str());
    if (dir == nullptr)
        return rows;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        // Names beginning with "." are hidden, which also skips "." and "..".
        if (name.empty() || name[0] == '.')
            continue;
        if (!lsx::wildcardMatch(mask, name))
            continue;
        struct stat st {};
        const std::string full = (dirPath.back() == '/' ? dirPath : dirPath + "/") + name;
        // stat follows links, so a link to a file lists as a file; an entry that vanished or
        // cannot be looked at is left out.
        if (::stat(full.c_str(), &st) != 0)
            continue;
        const bool wanted = kind == ListKind::Files ? S_ISREG(st.st_mode) : S_ISDIR(st.st_mode);
        if (wanted)
            rows.push_back({name, st});
    }
    ::closedir(dir);
    // Names equal but for case fall back to byte order, so "Map" sorts before "map" and the result
    // never depends on readdir's order.
    std::sort(rows.begin(), rows.end(), [](const Found& a, const Found& b) {
        const auto key = [](const std::string& s) {
            std::string k(s);
            k = asciiLower(std::move(k));
            return k;
        };
        const std::string ka = key(a.name), kb = key(b.name);
        return ka != kb ? ka < kb : a.name < b.name;
    });
    return rows;
}

// Splits "folder/mask" into the folder part (with its separator) and the mask.
std::pair<std::string, std::string> splitMask(const std::string& path)
{
    const auto cut = path.find_last_of("/\\");
    if (cut == std::string::npos)
        return {"", path};
    return {path.substr(0, cut + 1), path.substr(cut + 1)};
}

// The folders GETINSTPATH looks in; setProgramFolders replaces them under the mutex.
std::mutex gProgramFoldersMutex;
std::vector<std::string> gProgramFolders = {"/opt/", "/usr/local/", "/usr/lib/"};

} // namespace

int GETDRIVETYPDATEI(const std::string& path)
{
    // An empty name gives kDriveNoRoot; a name that cannot be made absolute gives kDriveUnknown.
    if (path.empty())
        return kDriveNoRoot;
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(path), ec);
    if (ec)
        return kDriveUnknown;
    // The nearest existing level answers for the path, as a drive's root answers
    // for every path on it.
    for (;;) {
        struct statfs sf {};
        if (::statfs(p.c_str(), &sf) == 0) {
            switch (static_cast<unsigned long>(sf.f_type)) {
            case 0x6969:     // NFS
            case 0x517B:     // SMB
            case 0xFF534D42: // CIFS
            case 0xFE534D42: // SMB2
            case 0x01021997: // 9P
            case 0x5346414F: // AFS
            case 0x00C36400: // Ceph
            case 0x564C:     // NCP
            case 0x73757245: // Coda
            case 0x65735546: // FUSE (sshfs and the like)
                return kDriveRemote;
            case 0x01021994: // tmpfs
            case 0x858458F6: // ramfs
                return kDriveRamDisk;
            case 0x9660:     // ISO 9660
            case 0x15013346: // UDF
                return kDriveCdRom;
            default: return kDriveFixed;
            }
        }
        // Only a missing level walks up: for "/mnt/share/new/f.txt" with "new" absent,
        // "/mnt/share" answers. Any other failure gives kDriveUnknown, and running out of levels
        // gives kDriveNoRoot.
        if (errno != ENOENT && errno != ENOTDIR)
            return kDriveUnknown;
        if (!p.has_relative_path())
            return kDriveNoRoot;
        p = p.parent_path();
    }
}

bool FFILE(const std::string& name)
{
    if (name.empty())
        return false;
    // Linux names may hold "*" and "?": a file of exactly that name counts.
    struct stat st {};
    // A folder never counts as a file, but any other entry stat finds does.
    if (::stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
        return true;
    if (!hasWildcard(name))
        return false;
    const auto [folder, mask] = splitMask(name);
    return !listFolder(folder, mask, ListKind::Files).empty();
}

bool ISDIR(const std::string& path)
{
    // One trailing "/" is cut, so "data/" and "data" answer alike.
    return isFolder(cutTrailingSeparator(path));
}

bool DIRMAKEEX(const std::string& path)
{
    const std::string p = cutTrailingSeparator(path);
    if (p.empty())
        return false;
    if (isFolder(p))
        return true;
    // mkdir fails when the parent is missing or the name exists as a non-folder, and the umask
    // narrows its 0777; the closing check confirms that a folder now stands there.
    if (::mkdir(p.c_str(), 0777) != 0)
        return false;
    return isFolder(p);
}

bool DIRMAKEPATH(const std::string& path)
{
    const std::string p = cutTrailingSeparator(path);
    if (p.empty())
        return false;
    if (isFolder(p))
        return true;
    // The levels, innermost first: /a/b/c, /a/b, /a.
    std::vector<std::string> levels{p};
    std::string rest = p;
    // Trace "/a/b/c": the cuts give "/a/b" and "/a", and the cut at 0 ends the loop, so the root
    // is never a level. For "x/y/z" the loop stops at "x", which the step below adds as the
    // outermost level.
    for (auto cut = rest.find_last_of('/'); cut != std::string::npos && cut > 0;
         cut = rest.find_last_of('/')) {
        rest.resize(cut);
        if (rest.find('/') == std::string::npos)
            break; // a bare first component of a relative path
        levels.push_back(rest);
    }
    // A relative path's first component is added only when it is not the whole path, so "x" alone
    // needs no second level.
    if (p.front() != '/' && rest.find('/') == std::string::npos && rest != p)
        levels.push_back(rest);
    // Levels are made outermost first, skipping those that exist; the first level that cannot be
    // made ends the attempt and leaves the levels made before it.
    for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
        if (!isFolder(*it) && !DIRMAKEEX(*it))
            return false;
    }
    return isFolder(p);
}

std::vector<DirEntry> DIRECTORYA(const std::vector<std::string>& masks)
{
    std::vector<DirEntry> rows;
    for (const auto& mask : masks) {
        const auto [folder, pattern] = splitMask(mask);
        // A mask ending in a separator names no files and is skipped.
        if (pattern.empty())
            continue;
        // Every row of a mask carries the mask's drive and folder as written; a file matched by
        // two masks gives two rows.
        const std::string column6 = GETPATHALONE(mask);
        for (const auto& f : listFolder(folder, pattern, ListKind::Files)) {
            DirEntry row;
            row.name = f.name;
            row.size = static_cast<std::uint64_t>(f.st.st_size);
            // modified keeps the seconds since the epoch; date and time give the same moment in
            // local time.
            row.modified = static_cast<std::int64_t>(f.st.st_mtim.tv_sec);
            const std::time_t t = f.st.st_mtim.tv_sec;
            std::tm local{};
            ::localtime_r(&t, &local);
            row.date = std::chrono::year_month_day{
                std::chrono::year{local.tm_year + 1900},
                std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
            char hms[16];
            std::snprintf(hms, sizeof hms, "%02d:%02d:%02d", local.tm_hour, local.tm_min,
                          local.tm_sec);
            row.time = hms;
            // Only the owner's write bit decides between "A" and "AR".
            row.attributes = (f.st.st_mode & S_IWUSR) ? "A" : "AR";
            row.folder = column6;
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

std::string GETPATHCOMPONENTS(const std::string& path, std::string* driveAndFolder,
                              std::string* drive, std::string* folder, std::string* name,
                              std::string* extension)
{
    std::string drv;
    std::size_t start = 0;
    // A drive is a letter and a colon at the start. For "C:\data\map.tar.gz" the drive is "C:",
    // the folder "\data\", the name "map.tar", the extension ".gz", and the result is
    // "map.tar.gz".
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
        drv = path.substr(0, 2);
        start = 2;
    }
    std::string dir;
    std::string last = path.substr(start);
    const auto cut = path.find_last_of("/\\");
    if (cut != std::string::npos && cut >= start) {
        dir = path.substr(start, cut + 1 - start);
        last = path.substr(cut + 1);
    }
    std::string base = last, ext;
    // The last dot splits name from extension, so ".bashrc" has an empty name and a name without a
    // dot has an empty extension.
    if (const auto dot = last.find_last_of('.'); dot != std::string::npos) {
        base = last.substr(0, dot);
        ext = last.substr(dot);
    }
    if (driveAndFolder)
        *driveAndFolder = drv + dir;
    if (drive)
        *drive = drv;
    if (folder)
        *folder = dir;
    if (name)
        *name = base;
    if (extension)
        *extension = ext;
    return last;
}

std::string GETPATHALONE(const std::string& path)
{
    std::string driveAndFolder;
    GETPATHCOMPONENTS(path, &driveAndFolder);
    return driveAndFolder;
}

std::string GETNETUSERNAME()
{
    // Empty when the effective user's entry cannot be looked up.
    return lsx::currentAccount().name;
}

int SETREGCHMHELP()
{
    return 0;
}

double MEMORYEX(int selector)
{
    // Selector 0 gives the total memory in bytes, 1 the available bytes and 100 the used share in
    // whole percent; any other selector gives 0.
    if (selector != 0 && selector != 1 && selector != 100)
        return 0.0;
    std::ifstream in("/proc/meminfo");
    std::string key;
    unsigned long long value = 0, total = 0, available = 0;
    std::string unit;
    // Each line holds a key, a number in kB and a rest that getline consumes; only MemTotal and
    // MemAvailable are kept.
    while (in >> key >> value) {
        std::getline(in, unit);
        if (key == "MemTotal:")
            total = value * 1024ULL;
        if (key == "MemAvailable:")
            available = value * 1024ULL;
    }
    // Without a total from /proc/meminfo, sysinfo's free and buffer memory stand in for the
    // available memory.
    if (total == 0) {
        struct sysinfo si {};
        if (::sysinfo(&si) != 0)
            return 0.0;
        total = static_cast<unsigned long long>(si.totalram) * si.mem_unit;
        available = static_cast<unsigned long long>(si.freeram + si.bufferram) * si.mem_unit;
    }
    if (selector == 0)
        return static_cast<double>(total);
    if (selector == 1)
        return static_cast<double>(available);
    if (total == 0 || available > total)
        return 0.0;
    // Rounded to the nearest percent: a total of 3000 with 1000 available gives (200000 + 1500) /
    // 3000 = 67.
    return static_cast<double>(((total - available) * 100ULL + total / 2) / total);
}

std::vector<std::string> GETINSTPATH()
{
    std::vector<std::string> folders;
    {
        std::lock_guard lock(gProgramFoldersMutex);
        // The list is copied under the lock and examined outside it, so the file system calls
        // never hold the mutex.
        folders = gProgramFolders;
    }
    std::vector<std::string> result;
    for (auto& f : folders) {
        // Only existing folders are given, each ending in "/".
        if (!f.empty() && ISDIR(f))
            result.push_back(lsx::withSlash(f));
    }
    return result;
}

std::string GETAPPPATH(const std::string& programFile, const std::string& folderName)
{
    const std::string file(lsx::trimmed(programFile));
    const std::string folder(lsx::trimmed(folderName));
    // An empty program file name, after trimming, gives "".
    if (file.empty())
        return {};
    const std::vector<std::string> programFolders = GETINSTPATH();

    std::string hit;
    if (!folder.empty()) {
        // There is no break here, so the last program folder whose named subfolder holds the file
        // wins.
        for (const auto& pf : programFolders) {
            const std::string candidate = pf + folder + "/";
            if (FFILE(candidate + file))
                hit = candidate;
        }
    }
    if (hit.empty()) {
        std::vector<std::string> secondLevel;
        for (const auto& pf : programFolders) {
            // Without a hit there, the search moves to subfolders whose names start with a byte
            // std::isalnum accepts, all first-level ones before any second-level one. The first
            // folder found holding the file is returned.
            for (const auto& entry : listFolder(pf, "*", ListKind::Folders)) {
                const unsigned char c = static_cast<unsigned char>(entry.name[0]);
                if (!std::isalnum(c))
                    continue;
                const std::string candidate = pf + entry.name + "/";
                if (FFILE(candidate + file))
                    return candidate;
                secondLevel.push_back(candidate);
            }
        }
        for (const auto& sl : secondLevel) {
            for (const auto& entry : listFolder(sl, "*", ListKind::Folders)) {
                const unsigned char c = static_cast<unsigned char>(entry.name[0]);
                if (!std::isalnum(c))
                    continue;
                const std::string candidate = sl + entry.name + "/";
                if (FFILE(candidate + file))
                    return candidate;
            }
        }
    }
    // withSlash leaves an empty hit empty, so a file not found gives "".
    return lsx::withSlash(hit);
}

namespace lsx {

// Links are followed, and only a plain file counts.
bool isFile(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

namespace {

// Empty means ::stat; replaceStampStatus swaps in another call and gives back the previous one for
// its caller to restore.
std::atomic<StatusCall> gStampStatus{nullptr};

} // namespace

StatusCall replaceStampStatus(StatusCall call)
{
    return gStampStatus.exchange(call);
}

FileStamp FileStamp::of(const std::string& path)
{
    FileStamp stamp;
    struct stat st {};
    StatusCall status = gStampStatus.load();
    if (!status)
        status = [](const char* name, struct stat* s) { return ::stat(name, s); };
    // A missing name, a failed status call or an entry that is not a plain file gives the stamp as
    // default-constructed.
    if (path.empty() || status(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return stamp;
    const auto time = [](const timespec& t) {
        return Time{static_cast<std::int64_t>(t.tv_sec), static_cast<long>(t.tv_nsec)};
    };
    stamp.present = true;
    stamp.device = static_cast<std::uint64_t>(st.st_dev);
    stamp.inode = static_cast<std::uint64_t>(st.st_ino);
    stamp.size = static_cast<std::uint64_t>(st.st_size);
    stamp.modified = time(st.st_mtim);
    // Both times keep their nanoseconds.
    stamp.changed = time(st.st_ctim);
    return stamp;
}

// The canonical form sameFile compares; where the file system cannot be
// asked (no permission), the absolute name with "." and ".." resolved.
static fs::path canonicalForm(const std::string& path)
{
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    // Where the name cannot be made absolute, it is taken as given.
    if (ec)
        p = fs::path(path);
    const fs::path c = fs::weakly_canonical(p, ec);
    return ec ? p.lexically_normal() : c;
}

bool sameFile(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty())
        return false;
    struct stat sa = {};
    struct stat sb = {};
    // When both names exist, device and inode decide, so a hard link or a link to the file counts
    // as the same file. Otherwise the names are compared in canonical form, so "out/../a.txt" and
    // "a.txt" match for a file not yet made.
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return canonicalForm(a) == canonicalForm(b);
}

int notPlainFileError(unsigned mode)
{
    // A folder gives EISDIR, and anything else that is not a plain file (pipe, device, socket)
    // gives EINVAL.
    if (S_ISREG(mode))
        return 0;
    return S_ISDIR(mode) ? EISDIR : EINVAL;
}

// The folder that holds the last component of a path: "." for a bare
// name, "/" for a name in the root folder.
static std::string folderHolding(const std::string& path)
{
    const auto cut = path.find_last_of('/');
    if (cut == std::string::npos)
        return ".";
    return cut == 0 ? std::string("/") : path.substr(0, cut);
}

// EACCES for an entry of `owner` in a sticky folder every user may write
// that belongs neither to the user nor to the folder's owner; else 0 (also
// when the folder cannot be looked at).
static int sharedFolderStrangerError(uid_t owner, const std::string& path)
{
    // The user's own entries are never refused.
    if (owner == ::geteuid())
        return 0;
    struct stat folder {};
    if (::stat(folderHolding(path).c_str(), &folder) != 0)
        return 0;
    // Only a folder with both the sticky bit and write permission for others counts as shared, and
    // entries owned by the folder's owner pass.
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return shared && folder.st_uid != owner ? EACCES : 0;
}

int plantedLinkError(const std::string& path)
{
    struct stat link {};
    // lstat looks at the link itself, so the link's owner is judged; anything that is not a link
    // passes.
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
        return 0;
    return sharedFolderStrangerError(link.st_uid, path);
}

int plantedFileError(const std::string& path)
{
    struct stat file {};
    // Only a plain file is judged; a missing name passes, so a new file may still be made.
    if (::lstat(path.c_str(), &file) != 0 || !S_ISREG(file.st_mode))
        return 0;
    return sharedFolderStrangerError(file.st_uid, path);
}

int followLinksForWriting(const std::string& path, std::string& target)
{
    // As the kernel counts: at most 40 links on the way.
    constexpr int kMaxLinks = 40;
    target = path;
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        // Every link on the way is judged before it is followed, so a planted link anywhere in the
        // chain refuses the write.
        if (const int refused = plantedLinkError(target); refused != 0)
            return refused;
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(target, ec)))
            return 0;
        const fs::path next = fs::read_symlink(target, ec);
        // A link that cannot be read ends the walk with target left at that link.
        if (ec)
            return 0;
        // A relative target is taken from the link's folder: "dir/link" pointing to "x" gives
        // "dir/x".
        target = (next.is_absolute() ? next : fs::path(target).parent_path() / next).string();
    }
    // A 41st link is one too many, whether a write would open it or put a
    // file in its place.
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(target, ec)) ? ELOOP : 0;
}

int openPlainFile(const std::string& path, int flags, unsigned mode)
{
    std::string target = path;
    // Only a write follows links by hand; a read lets the kernel follow them.
    const bool writing = (flags & O_ACCMODE) != O_RDONLY;
    if (writing) {
        if (const int refused = followLinksForWriting(path, target); refused != 0) {
            errno = refused;
            return -1;
        }
        // The links are followed already: a link put in the file's place
        // since then is not.
        flags |= O_NOFOLLOW;
        // Nor is a plain file another user planted written into, or
        // emptied: the file opened is judged again below, before it is
        // emptied.
        if (const int refused = plantedFileError(target); refused != 0) {
            errno = refused;
            return -1;
        }
    }
    // Emptying is held back until the file opened has been judged, so a refused file keeps its
    // contents.
    const bool empty = writing && (flags & O_TRUNC) != 0;
    flags &= ~O_TRUNC;
    // What is known to be no plain file is not opened at all: opening a
    // device may do something of its own (a tape rewinds).
    struct stat st {};
    // A name that does not exist yet passes this look, leaving an open with O_CREAT free to make
    // it.
    if (::stat(target.c_str(), &st) == 0) {
        if (const int notPlain = notPlainFileError(st.st_mode); notPlain != 0) {
            errno = notPlain;
            return -1;
        }
    }
    // O_NONBLOCK keeps the open of a pipe from waiting for its other end, O_NOCTTY keeps a
    // terminal from becoming the controlling one, and O_CLOEXEC keeps the descriptor out of
    // programs started later.
    const int fd = ::open(target.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0) {
        // A pipe without a reader that took the file's place since the
        // look above refuses a non-blocking open for writing with ENXIO:
        // the same reason as above.
        if (errno == ENXIO && ::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            errno = notPlainFileError(st.st_mode);
        return -1;
    }
    int error = 0;
    // fstat judges the file actually opened, which may differ from what stat saw above.
    if (::fstat(fd, &st) != 0)
        error = errno;
    else
        error = notPlainFileError(st.st_mode);
    // A file another user put in the file's place since the look above.
    if (error == 0 && writing)
        error = sharedFolderStrangerError(st.st_uid, target);
    // The file is emptied only now, after every check has passed.
    if (error == 0 && empty && ::ftruncate(fd, 0) != 0)
        error = errno;
    // A plain file reads and writes as usual.
    if (error == 0) {
        const int status = ::fcntl(fd, F_GETFL);
        if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1)
            error = errno;
    }
    // On any failure the descriptor is closed and errno holds the first reason found.
    if (error != 0) {
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

std::FILE* openPlainStream(const std::string& path)
{
    const int fd = openPlainFile(path, O_RDONLY);
    if (fd < 0)
        return nullptr;
    // On failure the descriptor is closed and errno from fdopen is kept, so the caller still sees
    // why.
    std::FILE* stream = ::fdopen(fd, "rb");
    if (stream == nullptr) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return stream;
}

std::string withSlash(std::string folder)
{
    // An empty folder stays empty rather than becoming the root.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

std::string absoluteFolderOf(const std::string& file)
{
    fs::path p(file);
    if (!p.is_absolute()) {
        std::error_code ec;
        // Relative to the current folder: "data/../x/f.txt" in "/home/u" gives "/home/u/x/".
        p = fs::current_path(ec) / p;
    }
    return withSlash(p.lexically_normal().parent_path().string());
}

void setProgramFolders(std::vector<std::string> folders)
{
    std::lock_guard lock(gProgramFoldersMutex);
    gProgramFolders = std::move(folders);
}

Account currentAccount()
{
    // The system's suggested size may be too small for long entries.
    const long size = std::max(::sysconf(_SC_GETPW_R_SIZE_MAX), 16384L);
    // A sysconf of -1, meaning no suggestion, also yields 16384 bytes.
    std::vector<char> buf(static_cast<std::size_t>(size));
    passwd pw{};
    passwd* result = nullptr;
    // A failed or empty lookup gives an Account with empty name and home.
    if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &result) != 0 || result == nullptr)
        return {};
    Account account;
    if (result->pw_name != nullptr)
        account.name = result->pw_name;
    if (result->pw_dir != nullptr)
        account.home = result->pw_dir;
    return account;
}

bool wildcardMatch(std::string_view mask, std::string_view name)
{
    // "*.*" and "*" match every name, with or without a dot.
    if (mask == "*.*" || mask == "*")
        return true;
    if (matchFrom(mask, name))
        return true;
    // "test*.*" also matches a name without an extension, such as "test1".
    if (mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*" &&
        name.find('.') == std::string_view::npos) {
        return matchFrom(mask.substr(0, mask.size() - 2), name);
    }
    return false;
}

std::size_t writeFully(int fd, std::string_view bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A short write goes on from where it stopped, and an interrupted one is retried; any
        // other error stops with errno set, and the returned count tells how far it got.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // A write that takes nothing would loop for ever, so it is reported as EIO.
        if (n == 0) {
            errno = EIO;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

bool writeAll(int fd, std::string_view bytes)
{
    return writeFully(fd, bytes) == bytes.size();
}

bool replaceFileContents(const std::string& path, std::string_view bytes)
{
    return replaceFileContentsError(path, bytes) == 0;
}

int replaceFileContentsError(const std::string& path, std::string_view bytes)
{
    // The bytes go to the ReplacementFile, and commit gives the outcome: 0 or an error number.
    ReplacementFile file(path);
    file.write(bytes);
    return file.commit();
}

int readWholeFileError(const std::string& path, std::string& bytes, std::uint64_t limit)
{
    // Never waits: a pipe or a device is refused unread.
    const int fd = openPlainFile(path, O_RDONLY);
    if (fd < 0)
        return errno;
    struct stat st {};
    int error = 0;
    std::string read;
    // A stated size over the limit is refused before any byte is read.
    if (::fstat(fd, &st) != 0) {
        error = errno;
    } else if (static_cast<std::uint64_t>(st.st_size) > limit) {
        error = EFBIG;
    } else {
        // A read resumed after interruptions: the count, or -1 with the
        // reason in `error`.
        const auto readSome = [&](char* to, std::size_t size) -> ssize_t {
            ssize_t got;
            while ((got = ::read(fd, to, size)) < 0 && errno == EINTR) {
            }
            if (got < 0)
                error = errno;
            return got;
        };
        try {
            // The first loop reads the stated size; a file that shrank ends it at end of file, and
            // the string is cut to what came.
            const auto size = static_cast<std::size_t>(st.st_size);
            read.resize(size);
            std::size_t done = 0;
            ssize_t got = 1;
            while (done < size && (got = readSome(read.data() + done, size - done)) > 0)
                done += static_cast<std::size_t>(got);
            read.resize(done);
            // A file that grew since its size was taken: the rest as it
            // comes, within the limit.
            char more[4096];
            // A positive got means the stated size was read in full (or was 0), so more may
            // follow. Example: a limit of 100, a stated size of 100 and 10 bytes appended
            // meanwhile give EFBIG.
            while (got > 0 && (got = readSome(more, sizeof more)) > 0) {
                if (read.size() + static_cast<std::size_t>(got) > limit) {
                    error = EFBIG;
                    break;
                }
                read.append(more, static_cast<std::size_t>(got));
            }
        } catch (const std::bad_alloc&) {
            error = ENOMEM;
        }
    }
    ::close(fd);
    // bytes is changed only on success.
    if (error == 0)
        bytes = std::move(read);
    return error;
}

bool readWholeFile(const std::string& path, std::string& bytes, std::uint64_t limit)
{
    return readWholeFileError(path, bytes, limit) == 0;
}

int copyFileKeepTimeError(const std::string& from, const std::string& to, CopyBits newFileBits)
{
    // Read as a plain file: a pipe or a device in the source's place is
    // refused, never waited on.
    const int source = openPlainFile(from, O_RDONLY);
    if (source < 0)
        return errno;
    int error = 0;
    struct stat src {};
    if (::fstat(source, &src) != 0)
        error = errno;
    // CopyBits::Source keeps the source's permission bits, and any other choice gives 0666; either
    // way the bits go to the ReplacementFile.
    const unsigned bits = newFileBits == CopyBits::Source ? src.st_mode & 0777 : 0666;
    ReplacementFile copy(to, bits);
    if (error == 0)
        error = copy.error();
    // In blocks: the memory taken does not grow with the file.
    std::vector<char> block(std::size_t{1} << 16);
    while (error == 0) {
        // A read of 0 is end of file, and an interrupted read is retried.
        const ssize_t got = ::read(source, block.data(), block.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            error = errno;
        else if (got == 0)
            break;
        else if (!copy.write(std::string_view(block.data(), static_cast<std::size_t>(got))))
            error = copy.error() != 0 ? copy.error() : EIO;
    }
    ::close(source);
    if (error != 0)
        return error; // the temporary goes with `copy`; the target is untouched
    // The time goes with the file through its rename.
    const timespec times[2] = {{0, UTIME_NOW}, src.st_mtim};
    if (::futimens(copy.fd(), times) != 0)
        return errno;
    return copy.commit();
}

bool plantedName(const std::string& path)
{
    std::string target;
    const int error = followLinksForWriting(path, target);
    // A link planted on the way shows as EACCES; other refusals, such as too many links, do not
    // count as planted.
    if (error != 0)
        return error == EACCES;
    struct stat entry {};
    // Otherwise the entry at the end of the links is judged, whatever its kind; a missing one is
    // not planted.
    return ::lstat(target.c_str(), &entry) == 0 &&
           sharedFolderStrangerError(entry.st_uid, target) == EACCES;
}

std::string writeRefusal(const std::string& path, int error, const std::string& plantedWords)
{
    char buffer[256];
    const char* text = ::strerror_r(error, buffer, sizeof buffer); // any thread may ask
    const std::string reason = text ? text : "I/O error";
    // The planted words lead only for a name judged planted at this moment, as in plantedWords + "
    // (Permission denied)" for EACCES; otherwise only the system's text is given.
    if (!plantedWords.empty() && plantedName(path))
        return plantedWords + " (" + reason + ")";
    return reason;
}

} // namespace lsx
