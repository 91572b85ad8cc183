// The drawing work counter behind figureWork(): each thread counts the
// pixels, points and pieces its figures hand on, and the places its tables
// of them probe (see fw_dc.h), and beside it what that work is held
// against (drawingTally()): the pixels the figures can write (their ink),
// and the clip rectangles on the rows they touch or the clips select.
#pragma once

namespace fw {

extern constinit thread_local long long drawingWork;
// The pixels figures can write: each figure's box within the visible area
// on a surface of pixels, and beside it the pixels a dashed wide stroke's
// dashes lay there (its length within reach of the area times its width,
// as often as it passes over them); the samples of each picture handed to
// a painter that writes figures.
extern constinit thread_local long long drawingInk;
// The clip rectangles on the rows each figure's box touches under a clip
// region, the rectangles a clip operation is given and makes, and on a
// painter that writes figures the rectangles and path elements of each
// clip selected (once a selection).
extern constinit thread_local long long drawingClipRects;

} // namespace fw
