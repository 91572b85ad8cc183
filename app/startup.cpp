#include "app/startup.h"

#include "lib/eventloop.h"
#include "appkit/eventpump.h"
#include "lib/filedir.h"
#include "lib/replacement.h"
#include "settings/globals.h"
#include "lib/ini.h"
#include "lib/numbers.h"
#include "platform/terrakit/terrakit.h"

#include <QApplication>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <clocale>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <utility>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kHelpMask = "lattisculpt_?.html";
constexpr const char* kSampleMask = "test*.*";
constexpr const char* kProgData = "ProgData/";
constexpr const char* kUserData = "UserData/";
constexpr const char* kDataFolderName = "lattisculpt";

std::string environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

bool isWritableFolder(const std::string& path)
{
    return ISDIR(path) && ::access(path.c_str(), W_OK | X_OK) == 0;
}

// The installation root: the program folder when it holds ProgData/ (a
// portable or build tree), else the shared data folder of an installed
// program.
std::string installationRoot(const std::string& programFolder)
{
    if (ISDIR(programFolder + kProgData))
        return programFolder;
    std::error_code error;
    const fs::path shared =
        fs::weakly_canonical(fs::path(programFolder) / "../share/lattisculpt", error);
    if (error || !ISDIR(shared.string()))
        return programFolder;
    return lsx::withSlash(shared.string());
}

// The local calendar day of an ordinary file's last modification (the day a
// folder listing shows); nothing when there is no such file.
std::optional<std::chrono::year_month_day> localDay(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    std::tm local{};
    if (!localtime_r(&status.st_mtime, &local))
        return std::nullopt;
    return std::chrono::year_month_day{std::chrono::year(local.tm_year + 1900),
                                       std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
                                       std::chrono::day(static_cast<unsigned>(local.tm_mday))};
}

// Copies every file of the listing whose copy is missing in `target` or
// carries an earlier day than the source. True when the listing is not
// empty and its first file is present in `target` afterwards.
bool copyNewer(const std::vector<DirEntry>& listing, const std::string& target,
               std::string& failure)
{
    for (const DirEntry& source : listing) {
        const std::string copy = target + source.name;
        const std::optional<std::chrono::year_month_day> copyDay = localDay(copy);
        const bool wanted = !copyDay || source.date > *copyDay;
        if (!wanted)
            continue;
        const int error = lsx::copyFileKeepTimeError(source.folder + source.name, copy);
        if (error != 0 && failure.empty())
            failure = copy + ": " + std::strerror(error);
    }
    return !listing.empty() && lsx::isFile(target + listing.front().name);
}

// The text of a failed copy into a folder: the folder, and the first file
// that could not be copied with the reason, where one was tried.
std::string copyFailure(const std::string& folder, const std::string& failure)
{
    std::string text = std::string(kErrCopyFiles) + "\n" + folder;
    if (!failure.empty())
        text += "\n" + failure;
    return text;
}

void writeIdentity(const std::string& iniFile)
{
    WRITEINISTRING("Copyright", "Copyright", kCopyrightLine, iniFile);
    WRITEINISTRING("Copyright", "Version", gcProgramm + " " + gcVersion, iniFile);
}

bool defaultInitGeodesy(std::string& error)
{
    if (terrakit::setdllinit() == 0) {
        terrakit::geterrorcode(error);
        return false;
    }
    terrakit::setmultithreading(0);
    terrakit::setstaticuse(1);
    terrakit::setstringallocate(1);
    return true;
}

} // namespace

StartEnvironment StartEnvironment::fromProcess()
{
    StartEnvironment environment;
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (!error)
        environment.programFolder = lsx::withSlash(executable.parent_path().string());
    environment.xdgDataHome = environmentValue("XDG_DATA_HOME");
    environment.home = environmentValue("HOME");
    const lsx::Account account = lsx::currentAccount();
    environment.accountHome = account.home;
    environment.userName = account.name;
    environment.developmentFolder = lsx::withSlash(LSX_DEVELOPMENT_FOLDER);
    environment.driveType = GETDRIVETYPDATEI;
    environment.initGeodesy = defaultInitGeodesy;
    return environment;
}

double versionNumber(const std::string& text)
{
    const std::size_t blank = text.find_last_of(' ');
    const std::string number = blank == std::string::npos ? text : text.substr(blank + 1);
    return lsx::readNumber(number);
}

namespace {

// What GETPFADE's steps share: the installation and the first error.
struct PathSearch {
    const StartEnvironment& environment;
    std::string program;                           // program folder, with its slash
    std::string root;                              // installation root
    std::function<int(const std::string&)> typeOf; // drive type of a folder
    bool local = false;                            // a local installation
    bool development = false; // development mode: one fixed folder for everything
    std::string error{};      // the message of the failed step
    std::string notice{};     // what the user must know of a step that went on

    bool fail(std::string text)
    {
        error = std::move(text);
        return false;
    }

    bool installationType();
    bool dataFolder();
    bool userFiles();
    bool iniFiles();
};

// The installation type, from the file system of the program folder.
bool PathSearch::installationType()
{
    const int driveType = program.empty() ? kDriveNoRoot : typeOf(program);
    if (driveType == kDriveUnknown || driveType == kDriveNoRoot)
        return fail(std::string(kErrAccessDirectory) + "\n" + program);
    if (driveType == kDriveRemote && isWritableFolder(root + kProgData)) {
        // A shared installation keeps its INI copy beside the language files;
        // that needs a folder the user may write to. A read-only share is
        // used like a local installation.
        glNetzwerk = true;
        gcPfadProgData = root + kProgData;
        gcPfadIni = root + kProgData;
        gcPfadDaten.clear();
    } else if (!lsx::isFile(program + kMarkerName)) {
        local = true;
        gcPfadProgData = root + kProgData;
        gcPfadIni.clear();
        gcPfadDaten.clear();
    } else {
        development = true;
        gcPfadProgData = environment.developmentFolder;
        gcPfadIni = environment.developmentFolder;
        gcPfadDaten = environment.developmentFolder;
    }
    return true;
}

// The user's data folder.
bool PathSearch::dataFolder()
{
    bool found = false;
    std::string base = environment.xdgDataHome;
    if (base.empty() || base.front() != '/')
        base = environment.home.empty() ? std::string()
                                        : lsx::withSlash(environment.home) + ".local/share";
    if (!base.empty()) {
        const std::string folder = lsx::withSlash(base) + kDataFolderName;
        if (DIRMAKEPATH(folder)) {
            gcPfadDaten = folder + "/";
            found = true;
        }
    }
    if (glNetzwerk && !found) {
        const std::string& user = environment.userName;
        if (!user.empty()) {
            const std::string folder = root + "user/" + user;
            if (DIRMAKEPATH(folder)) {
                gcPfadDaten = folder + "/";
                found = true;
            }
        }
    }
    if (!found) {
        // Last resort: a folder in the account's home, one level only.
        if (!environment.accountHome.empty()) {
            const std::string folder = lsx::withSlash(environment.accountHome) + kDataFolderName;
            if (DIRMAKEEX(folder)) {
                gcPfadDaten = folder + "/";
                found = true;
            }
        }
    }
    if (!found)
        return fail(kErrCreateDataDirectory);
    if (local)
        gcPfadIni = gcPfadDaten;
    return true;
}

// Help files and sample data into the data folder.
bool PathSearch::userFiles()
{
    // Help files.
    std::string failure;
    if (!copyNewer(DIRECTORYA({root + kProgData + kHelpMask}), gcPfadDaten, failure))
        return fail(copyFailure(gcPfadDaten, failure));

    // Sample data.
    const std::string samples = gcPfadDaten + kUserData;
    if (!ISDIR(samples))
        DIRMAKEEX(samples);
    bool copied = false;
    failure.clear();
    if (ISDIR(samples))
        copied = copyNewer(DIRECTORYA({root + kUserData + kSampleMask}), samples, failure);
    if (!copied)
        return fail(copyFailure(samples, failure));

    // Help from a network folder needs nothing on this system.
    if (glNetzwerk && typeOf(gcPfadDaten) == kDriveRemote)
        SETREGCHMHELP();
    return true;
}

// Why an INI file that is there cannot be read (0 when it is missing or was
// read). A folder of that name is left to the creation step, which cannot
// make the file and says so.
int unreadableIni(const std::string& file)
{
    const int error = lsx::iniFileReadError(file);
    return error == EISDIR ? 0 : error;
}

// The INI file(s): created, or upgraded to the running version. A file that
// is there but cannot be read (too large, not the user's to read, an I/O
// error, no plain file) holds settings nobody can see: the version rule
// does not apply to it, it is neither erased nor written (it is held
// unread: no write of the run replaces it), and the run keeps the default
// settings (settingsReadError()).
bool PathSearch::iniFiles()
{
    const std::string ini = gcPfadIni + kIniName;
    const std::string user = gcPfadDaten + kIniName;
    const bool twoFiles = gcPfadIni != gcPfadDaten;
    const int iniUnread = unreadableIni(ini);
    const int userUnread = twoFiles ? unreadableIni(user) : iniUnread;
    lsx::holdUnreadIni(ini, iniUnread);
    if (twoFiles)
        lsx::holdUnreadIni(user, userUnread);

    if (iniUnread == 0 && lsx::isFile(ini)) {
        const double stored = versionNumber(GETINISTRING("Copyright", "Version", ini));
        const double running = versionNumber(gcVersion);
        std::error_code ignored;
        if ((glNetzwerk || local) && INTEG(running) > INTEG(stored)) {
            // A new major version starts from fresh settings.
            fs::remove(ini, ignored);
            if (twoFiles && userUnread == 0)
                fs::remove(user, ignored);
        } else if (running > stored) {
            const std::string version = gcProgramm + " " + gcVersion;
            WRITEINISTRING("Copyright", "Version", version, ini);
            if (twoFiles && userUnread == 0)
                WRITEINISTRING("Copyright", "Version", version, user);
        }
    }
    if (iniUnread == 0 && !lsx::isFile(ini)) {
        writeIdentity(ini);
        glIniNeu = true;
    }
    if (twoFiles && userUnread == 0 && !lsx::isFile(user)) {
        writeIdentity(user);
        glIniNeu = true;
    }
    if (iniUnread == 0 && !lsx::isFile(ini))
        return fail(std::string(kErrCreateIni) + "\n" + ini);
    if (twoFiles && userUnread == 0 && !lsx::isFile(user))
        return fail(std::string(kErrCreateIni) + "\n" + user);

    // Said once, here: the file, the system's reason.
    for (const auto& [file, error] :
         {std::pair{ini, iniUnread}, {user, twoFiles ? userUnread : 0}}) {
        if (error == 0)
            continue;
        notice += (notice.empty() ? std::string(kErrReadIni) : std::string()) + "\n" + file + ": " +
                  std::strerror(error) +
                  (error == EFBIG ? " (max. " + std::to_string(kIniFileLimit >> 20) + " MB)"
                                  : std::string());
    }
    return true;
}

} // namespace

bool GETPFADE(AppServices& services, const StartEnvironment& environment)
{
    glNetzwerk = false;
    glIniNeu = false;
    lsx::releaseUnreadInis();
    const std::string program = lsx::withSlash(environment.programFolder);
    PathSearch search{environment, program, installationRoot(program),
                      environment.driveType ? environment.driveType : GETDRIVETYPDATEI};

    bool ok = search.installationType();
    if (ok && !search.development)
        ok = search.dataFolder() && search.userFiles();
    if (ok)
        ok = search.iniFiles();

    // A failed step says why; else a step that went on without a file.
    if (!ok && !search.error.empty())
        services.informationBox(gcProgramm, search.error);
    else if (ok && !search.notice.empty())
        services.informationBox(gcProgramm, search.notice);
    return ok;
}

int removeStaleTemporaryFiles(std::time_t startedAt)
{
    // The folders the program writes into; each once.
    std::vector<std::string> folders;
    for (const std::string& folder : {gcPfadDaten, gcPfadIni, gcPfadProto, gcPfadExtern,
                                      gcPfadKonfig, gcPfadNtv2, GETPATHALONE(gcDateiNtv2)}) {
        if (folder.empty())
            continue;
        const std::string f = lsx::withSlash(folder);
        if (std::find(folders.begin(), folders.end(), f) == folders.end())
            folders.push_back(f);
    }
    int removed = 0;
    for (const std::string& folder : folders)
        removed += lsx::removeStaleTemporaries(folder, startedAt);
    return removed;
}

namespace {

// Numbers are read and written with "." whatever the user's locale (Qt set
// the locale from the environment); dates and times are formatted by the
// program itself. Long runs let pending events run through the event pump.
void setRuntimeConventions()
{
    std::setlocale(LC_NUMERIC, "C");
    installQtEventPump(kEventPumpInterval);
}

// The geodesy layer, single-threaded, with the program's event pump. A
// failure is shown in an error box with the layer's own text.
bool startGeodesy(AppServices& services, const StartEnvironment& environment)
{
    std::string geodesyError;
    const auto initGeodesy = environment.initGeodesy ? environment.initGeodesy : defaultInitGeodesy;
    if (!initGeodesy(geodesyError)) {
        services.errorBox(kGeodesyErrorTitle, geodesyError);
        return false;
    }
    terrakit::seteventloophook(VOEVENTLOOP);
    return true;
}

// The windows (the shell with its greeting, then the main data window inside
// it) and the event loop, which the shell's close ends. The exit code.
int runWindows(AppServices& services, std::time_t startedAt)
{
    const bool opened = services.openWindows();
    // The windows have read the folders of the settings: what a killed
    // earlier run left there goes now.
    removeStaleTemporaryFiles(startedAt);
    if (!opened)
        return 0;
    const int code = QApplication::exec();
    services.closeWindows();
    return code;
}

} // namespace

int START(AppServices& services, const StartEnvironment& environment)
{
    const std::time_t startedAt = std::time(nullptr);
    if (!GETPFADE(services, environment)) {
        services.runPendingEventsUnthrottled();
        return 1;
    }
    setRuntimeConventions();
    if (!startGeodesy(services, environment))
        return 1;
    return runWindows(services, startedAt);
}
