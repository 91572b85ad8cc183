#include "linereader.h"

int FERROR() { return 0; }
bool FEOFLARGE(int) { return true; }
std::string FREADLINELARGE(int, std::size_t) { return {}; }
