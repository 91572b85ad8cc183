// The event pump of long computations.
//
// Loops over points, grid nodes and records call VOEVENTLOOP() once per
// item. Every 26th call (the 26th after program start, then the 52nd, ...)
// runs the installed hook, which lets the pending window events run; the
// other 25 calls only count. The counter is program-wide and is not reset
// between computations. Window events, among them a click that asks a run
// to stop, are therefore handled nested inside the computation.
//
// This file includes no GUI code: the application installs the hook (it
// runs the GUI's pending events), tests install a fake. Without a hook the
// 26th call does nothing but reset the counter. GUI thread only.
#pragma once

#include <functional>

// Counts one call; on the 26th runs the hook and starts counting anew.
void VOEVENTLOOP();

// Installs the hook that runs the pending events; an empty function removes
// it. Returns the hook installed before.
std::function<void()> setEventPumpHook(std::function<void()> hook);

// Runs the hook once now, if one is installed, without touching the
// counter ("let the pending events run once").
void runPendingEvents();

// The program is quitting: set by the application's event pump when a quit
// request was accepted while the pending events ran. A computation that
// yields to the events (a fractal drawing) ends at once when it sees it,
// so that the quit does not wait for the computation. Tests set it back.
bool programQuitting();
void setProgramQuitting(bool on);

// The counter: 0 at program start, 0..25. For tests and diagnostics.
int eventPumpCounter();
// Sets the counter back to 0. Tests only.
void resetEventPumpCounter();
