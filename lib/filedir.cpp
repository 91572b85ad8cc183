#include "filedir.h"

int GETDRIVETYPDATEI(const std::string&) { return 0; }
bool FFILE(const std::string&) { return false; }
bool ISDIR(const std::string&) { return false; }
bool DIRMAKEEX(const std::string&) { return false; }
bool DIRMAKEPATH(const std::string&) { return false; }
std::vector<DirEntry> DIRECTORYA(const std::vector<std::string>&) { return {}; }
std::string GETPATHCOMPONENTS(const std::string&, std::string*, std::string*, std::string*, std::string*, std::string*) { return {}; }
std::string GETPATHALONE(const std::string&) { return {}; }
std::string GETNETUSERNAME() { return {}; }
int SETREGCHMHELP() { return 0; }
double MEMORYEX(int) { return 0.0; }
std::vector<std::string> GETINSTPATH() { return {}; }
std::string GETAPPPATH(const std::string&, const std::string&) { return {}; }
namespace lsx {
void setProgramFolders(std::vector<std::string>) {}
bool wildcardMatch(std::string_view, std::string_view) { return false; }
bool replaceFileContents(const std::string&, std::string_view) { return false; }
bool copyFileKeepTime(const std::string&, const std::string&) { return false; }
}  // namespace lsx
