// An exFAT volume, as on a USB stick or an SD card: an image file in a
// folder, set up on a loop device and mounted through the FUSE driver
// (Debian's exfatprogs and exfat-fuse), for the life of the object. Where
// that cannot be done (a tool missing, no loop device or no mount allowed,
// as for a user other than root or in a container without the rights), the
// volume is not mounted and why() says so, for the test to skip with.
// Header-only.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/common/run_program.h"

namespace lsxtest {

class ExfatVolume {
public:
    // The image goes into `folder` (ending in "/"), the volume is mounted
    // on its subfolder "volume/".
    explicit ExfatVolume(const std::string& folder)
        : image_(folder + "exfat.img"), mountPoint_(folder + "volume")
    {
        const std::string mkfs = tool("mkfs.exfat"), losetup = tool("losetup"),
                          driver = tool("mount.exfat-fuse");
        if (mkfs.empty() || losetup.empty() || driver.empty()) {
            why_ = "mkfs.exfat (exfatprogs), mount.exfat-fuse (exfat-fuse) and losetup are needed";
            return;
        }
        std::ofstream(image_, std::ios::binary).close();
        if (::truncate(image_.c_str(), 32L << 20) != 0 || !runProgram({mkfs, image_}).succeeded()) {
            why_ = "no exFAT image could be made";
            return;
        }
        const ProgramRun loop = runProgram({losetup, "--find", "--show", image_});
        if (!loop.succeeded() || loop.output.rfind("/dev/", 0) != 0) {
            why_ = "no loop device may be set up here";
            return;
        }
        loopDevice_ = loop.output.substr(0, loop.output.find('\n'));
        if (::mkdir(mountPoint_.c_str(), 0700) != 0 ||
            !runProgram({driver, loopDevice_, mountPoint_}).succeeded()) {
            why_ = "no FUSE volume may be mounted here";
            return;
        }
        mounted_ = true;
    }

    ~ExfatVolume()
    {
        if (mounted_)
            runProgram({tool("umount"), mountPoint_});
        if (!loopDevice_.empty())
            runProgram({tool("losetup"), "--detach", loopDevice_});
    }

    ExfatVolume(const ExfatVolume&) = delete;
    ExfatVolume& operator=(const ExfatVolume&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    // The volume's folder, ending in "/".
    std::string folder() const { return mountPoint_ + "/"; }

private:
    // The tool's full name from the search path or the system folders
    // (which a user's path may leave out); "" when there is none.
    static std::string tool(const std::string& name)
    {
        std::vector<std::string> folders;
        if (const char* path = std::getenv("PATH")) {
            std::string p = path;
            for (std::size_t at = 0; at <= p.size();) {
                const std::size_t end = std::min(p.find(':', at), p.size());
                if (end > at)
                    folders.push_back(p.substr(at, end - at));
                at = end + 1;
            }
        }
        for (const char* f : {"/usr/sbin", "/sbin", "/usr/bin", "/bin"})
            folders.emplace_back(f);
        for (const std::string& f : folders) {
            const std::string candidate = f + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        return {};
    }

    std::string image_, mountPoint_, loopDevice_, why_;
    bool mounted_ = false;
};

} // namespace lsxtest
