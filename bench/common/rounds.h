// What the benchmarks that time a table of figures in turns share: the
// processor time of the process, and the leading "--rounds N" option.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace benchrounds {

// The processor time of the process so far, in seconds.
inline double processorSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The rounds a leading "--rounds N" asks for (at least one; 5 without it);
// first: the index of the first argument after it.
inline int roundsOption(int argc, char** argv, int& first)
{
    first = 1;
    if (argc >= 3 && std::strcmp(argv[1], "--rounds") == 0) {
        first = 3;
        return std::max(1, std::atoi(argv[2]));
    }
    return 5;
}

} // namespace benchrounds
