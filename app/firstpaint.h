// Start-up timing for the start-up benchmark: with LSX_EXIT_AT_FIRST_PAINT
// set in the environment, the program writes
//   first paint after N ms
// to standard output once the first picture of a window has been painted
// and handed to the display (N: the time since the process was started, as
// the system counts it), and ends at once with exit code 0, writing
// nothing. Without the variable nothing changes.
#pragma once

class QApplication;

// Installs the watch when the environment asks for it. Call once, right
// after the application object is created.
void exitAtFirstPaintIfAsked(QApplication& app);

// Milliseconds since this process was started (by the system's process
// start time, 10 ms steps), or -1 when it cannot be told.
double millisecondsSinceProcessStart();
