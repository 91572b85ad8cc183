// The bound every playing of a metafile is held to, on every surface: the
// drawing work counted (fw::drawingTally(), with the player's own shading
// work) is at most K times what it is measured against, the input's bytes,
// the pixels the figures can write and the clip rectangles on the rows
// they touch (or, on a device that writes figures, the clips selected),
// with one K for all records. A document written by such a device is held
// to the same kind of bound in bytes.
#pragma once

#include "platform/fw/fw_dc.h"

#include <cstddef>
#include <string>

namespace drawingbound {

// K: the work a unit of the measure may cost.
inline constexpr long long kWorkPerMeasure = 32;
// The bytes a document may take a unit of the measure, and those it takes
// whatever it holds (its own structure, the fonts its text embeds).
inline constexpr long long kDocumentBytesPerMeasure = 64;
inline constexpr long long kDocumentBytesAlways = 1 << 20;

struct Measured {
    std::size_t inputBytes = 0;
    fw::DrawingTally tally;

    long long measure() const
    {
        return static_cast<long long>(inputBytes) + tally.ink + tally.clipRects;
    }
    bool workHolds() const { return tally.work <= kWorkPerMeasure * measure(); }
    bool documentHolds(long long documentBytes) const
    {
        return documentBytes <= kDocumentBytesPerMeasure * measure() + kDocumentBytesAlways;
    }
    std::string describe() const
    {
        return "work " + std::to_string(tally.work) + " against " + std::to_string(inputBytes) +
               " input bytes + " + std::to_string(tally.ink) + " ink + " +
               std::to_string(tally.clipRects) + " clip rectangles (K " +
               std::to_string(kWorkPerMeasure) + ")";
    }
};

// The tally since the last fw::resetDrawingTally() of a playing of
// inputBytes, with work and ink the caller counted besides.
inline Measured measured(std::size_t inputBytes, long long moreWork = 0, long long moreInk = 0)
{
    Measured m{inputBytes, fw::drawingTally()};
    m.tally.work += moreWork;
    m.tally.ink += moreInk;
    return m;
}

} // namespace drawingbound
