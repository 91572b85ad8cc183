#include "ini.h"

std::string GETINISTRING(const std::string&, const std::string&, const std::string&, int) { return {}; }
bool WRITEINISTRING(const std::string&, const std::string&, const std::string&, const std::string&) { return false; }
