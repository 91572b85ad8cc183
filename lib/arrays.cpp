#include "arrays.h"

AList makeAList(std::size_t n) { return std::make_shared<std::vector<AValue>>(n); }
AList ACLONE2(const AList& list) { return list; }
