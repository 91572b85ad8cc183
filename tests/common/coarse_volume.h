// A volume that keeps less of a file's status than the one the tests run
// on, as a FAT or exFAT volume (a USB stick, an SD card) does: no change
// time, modification times in steps of two seconds, and a file number that
// belongs to the directory entry, so that it stays with the name whatever
// file is renamed into it. While a CoarseVolume lives, every stamp
// (lsx::FileStamp) is taken as such a volume gives it. Header-only.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string_view>

#include "lib/filedir.h"

namespace lsxtest {

inline int coarseVolumeStatus(const char* path, struct stat* status)
{
    if (::stat(path, status) != 0)
        return -1;
    status->st_ctim = timespec{0, 0};
    status->st_mtim = timespec{status->st_mtim.tv_sec - status->st_mtim.tv_sec % 2, 0};
    status->st_ino = static_cast<ino_t>(std::hash<std::string_view>{}(path));
    return 0;
}

class CoarseVolume {
public:
    CoarseVolume() : previous_(lsx::replaceStampStatus(&coarseVolumeStatus)) {}
    ~CoarseVolume() { lsx::replaceStampStatus(previous_); }
    CoarseVolume(const CoarseVolume&) = delete;
    CoarseVolume& operator=(const CoarseVolume&) = delete;

private:
    lsx::StatusCall previous_;
};

} // namespace lsxtest
