#include "lib/replacement.h"

#include "lib/filedir.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

constexpr std::string_view kPrefix = ".lsx-";
constexpr std::string_view kSuffix = ".tmp";

std::atomic<bool> gAnonymous{true};
std::atomic<unsigned> gCounter{0};

// The folder part of a path ("" for a bare name), with its separator.
std::string folderOf(const std::string& path)
{
    const auto cut = path.find_last_of('/');
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string temporaryName(const std::string& folder)
{
    return folder + std::string(kPrefix) + std::to_string(::getpid()) + "-" +
           std::to_string(gCounter++) + std::string(kSuffix);
}

// Digits only, at least one; their value (saturated) in `value`.
bool digits(std::string_view s, long& value)
{
    if (s.empty() || s.size() > 18)
        return false;
    value = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// "<pid>-<n>" with both parts digits: the pid.
long ownerOf(std::string_view pidAndNumber)
{
    const auto dash = pidAndNumber.find('-');
    long pid = 0, number = 0;
    if (dash == std::string_view::npos || !digits(pidAndNumber.substr(0, dash), pid) ||
        !digits(pidAndNumber.substr(dash + 1), number))
        return 0;
    return pid;
}

// Whether the process still runs (whatever program it runs now: a number
// taken again by another process keeps the file too); one we may not look
// at counts as running.
bool stillRuns(long pid)
{
    if (::kill(static_cast<pid_t>(pid), 0) == 0)
        return true;
    return errno != ESRCH;
}

} // namespace

namespace lsx {

ReplacementFile::ReplacementFile(const std::string& path, unsigned newFileBits)
{
    if (path.empty()) {
        error_ = ENOENT;
        return;
    }
    // The final target of a symbolic link, so that replacing it keeps the
    // link. A link whose target does not exist (yet) is followed too: the
    // write creates the file it names, as opening the link for writing
    // would, instead of putting a plain file in the link's place. A link
    // that another user planted in a shared folder is not followed, and a
    // plain file such a user planted there is not replaced: the new file
    // would keep its permission bits, readable by that user.
    if ((error_ = followLinksForWriting(path, target_)) != 0 ||
        (error_ = plantedFileError(target_)) != 0)
        return;
    struct stat old {};
    existed_ = ::stat(target_.c_str(), &old) == 0;
    // Only a missing file is made new; anything else that keeps the target
    // from being looked at (a link that loops, a folder that may not be
    // searched) is the reason to refuse.
    if (!existed_ && errno != ENOENT) {
        error_ = errno;
        return;
    }
    // A folder, a device or a pipe is never put aside for a plain file.
    if (existed_ && (error_ = notPlainFileError(old.st_mode)) != 0)
        return;
    // A file the user may not write (made read-only) is not replaced behind
    // their back, as writing it in place would not be. The effective ids
    // decide, as for an open.
    if (existed_ && ::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) {
        error_ = errno;
        return;
    }
    mode_ = existed_ ? (old.st_mode & 07777) : 0;
    // The temporary is made with no more than the bits the file ends with,
    // so that nobody the file will not admit opens it while it is written
    // (its owner aside, letOwnerUse):
    // a new file's bits less the umask, as any new file gets them; an old
    // file's too, which commit then gives exactly (the umask may have taken
    // some away).
    const mode_t createMode = (existed_ ? mode_ : newFileBits) & 0777;
    const std::string folder = folderOf(target_);
    // An anonymous file needs /proc to be given a name later.
    if (gAnonymous && ::access("/proc/self/fd", X_OK) == 0) {
        fd_ = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                     createMode);
        if (fd_ >= 0) {
            letOwnerUse();
            return;
        }
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        named_ = temporaryName(folder);
        fd_ = ::open(named_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
        if (fd_ >= 0) {
            letOwnerUse();
            return;
        }
        if (errno != EEXIST)
            break;
    }
    error_ = errno != 0 ? errno : EEXIST;
    named_.clear();
}

void ReplacementFile::letOwnerUse()
{
    // The bits the temporary got, the umask applied: a new file keeps them.
    struct stat made {};
    if (::fstat(fd_, &made) != 0) {
        error_ = errno;
        abandon();
        return;
    }
    if (!existed_)
        mode_ = made.st_mode & 07777;
    // Its owner may read it back while it is written (the binary grid is
    // made from the ASCII grid's temporary), also where the file ends
    // without the owner's read bit (0200): the owner alone gains that, for
    // the time it is written, and seal() gives the file its own bits.
    if ((made.st_mode & 0600) != 0600 && ::fchmod(fd_, (made.st_mode & 0777) | 0600) != 0) {
        error_ = errno;
        abandon();
        return;
    }
    widened_ = (made.st_mode & 0600) != 0600;
}

ReplacementFile::~ReplacementFile()
{
    abandon();
}

bool ReplacementFile::write(std::string_view bytes)
{
    if (!ok())
        return false;
    if (fd_ < 0) {
        error_ = EBADF;
        return false;
    }
    errno = 0;
    if (!writeAll(fd_, bytes)) {
        error_ = errno != 0 ? errno : EIO;
        return false;
    }
    return true;
}

int ReplacementFile::commit()
{
    if (seal() != 0)
        return error_;
    return takeName();
}

int ReplacementFile::seal()
{
    if (fd_ < 0) {
        if (ok())
            error_ = EBADF;
        return error_;
    }
    if (ok() && (existed_ || widened_) && ::fchmod(fd_, mode_) != 0)
        error_ = errno;
    if (ok() && ::fsync(fd_) != 0)
        error_ = errno;
    if (ok() && named_.empty()) {
        // Give the anonymous file a short name of the temporaries' pattern;
        // the rename in takeName() moves it over the target.
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        const std::string folder = folderOf(target_);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string name = temporaryName(folder);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                named_ = name;
                break;
            }
            if (errno != EEXIST) {
                error_ = errno;
                break;
            }
        }
        if (ok() && named_.empty())
            error_ = EEXIST;
    }
    if (::close(fd_) != 0 && ok())
        error_ = errno;
    fd_ = -1;
    if (!ok()) {
        if (!named_.empty())
            ::unlink(named_.c_str());
        named_.clear();
    }
    return error_;
}

int ReplacementFile::takeName()
{
    if (named_.empty()) {
        if (ok())
            error_ = EBADF;
        return error_;
    }
    if (::rename(named_.c_str(), target_.c_str()) != 0) {
        error_ = errno;
        ::unlink(named_.c_str());
    }
    named_.clear();
    return error_;
}

void ReplacementFile::abandon()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!named_.empty())
        ::unlink(named_.c_str());
    named_.clear();
}

std::string ReplacementFile::contentsPath() const
{
    if (fd_ < 0)
        return {};
    return named_.empty() ? "/proc/self/fd/" + std::to_string(fd_) : named_;
}

namespace {

// Keeps the files that two renames replace from being freed until both
// renames are done. A rename over a file drops that file's last name, and
// the file system frees its blocks inside the call, taking milliseconds for
// a large file; held open, the file is freed only when it is let go. A
// path-only descriptor is enough to hold it: it needs no permission to
// read, cannot wait for a writer, and neither reads nor changes anything.
// A file that does not exist is simply not held.
class HeldFiles {
public:
    HeldFiles(const std::string& a, const std::string& b) : fds_{hold(a), hold(b)} {}
    ~HeldFiles()
    {
        for (int fd : fds_)
            if (fd >= 0)
                ::close(fd);
    }
    HeldFiles(const HeldFiles&) = delete;
    HeldFiles& operator=(const HeldFiles&) = delete;

private:
    static int hold(const std::string& path)
    {
        return ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    }
    int fds_[2];
};

} // namespace

int commitPair(ReplacementFile& first, ReplacementFile& second)
{
    // Both complete under their temporary names before either takes its
    // own, so that a failure up to here leaves both old files.
    if (first.seal() != 0 || second.seal() != 0) {
        const int error = first.ok() ? second.error() : first.error();
        first.abandon();
        second.abandon();
        return error;
    }
    // The two names follow each other at once, whatever the size of the
    // files they replace: those are freed after the second name.
    const HeldFiles earlier(first.target(), second.target());
    if (second.takeName() != 0) {
        first.abandon();
        return second.error();
    }
    return first.takeName();
}

void setAnonymousTemporaries(bool allowed)
{
    gAnonymous = allowed;
}

long temporaryOwner(std::string_view name)
{
    if (name.size() > kPrefix.size() + kSuffix.size() &&
        name.substr(0, kPrefix.size()) == kPrefix &&
        name.substr(name.size() - kSuffix.size()) == kSuffix)
        return ownerOf(name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size()));
    return 0;
}

int removeStaleTemporaries(const std::string& folder, std::time_t startedAt)
{
    const std::string dirPath = folder.empty() ? "." : folder;
    DIR* dir = ::opendir(dirPath.c_str());
    if (dir == nullptr)
        return 0;
    const std::string base = withSlash(dirPath);
    int removed = 0;
    while (const dirent* e = ::readdir(dir)) {
        const long pid = temporaryOwner(e->d_name);
        if (pid <= 0 || pid == ::getpid())
            continue;
        const std::string path = base + e->d_name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_mtim.tv_sec >= startedAt)
            continue;
        if (stillRuns(pid))
            continue;
        if (::unlink(path.c_str()) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

} // namespace lsx
