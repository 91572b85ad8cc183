// The drawing work counter behind figureWork(): each thread counts the
// pixels, points and pieces its figures hand on, and the places its tables
// of them probe (see fw_dc.h).
#pragma once

namespace fw {

extern constinit thread_local long long drawingWork;

} // namespace fw
