// Outlier test of the identical points and removal of the outlier pairs.
//
// The geodesy layer decides which pairs are outliers; the engine reports
// them and removes them. Indices are counted from 1. Whatever the layer
// returns, only indices within 1..count are used, each once, in ascending
// order, so that a removal can never touch the wrong pair or memory outside
// the blocks.
#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "engine/calcengine.h"
#include "engine/messages.h"
#include "lib/numbers.h"
#include "platform/terrakit/terrakit.h"

using enum CalcMessage;

namespace {

constexpr int32_t kMaxOutliers = 100; // results taken from the layer per test

// Valid indices of a list, ascending and unique.
std::vector<int32_t> cleanIndices(const std::vector<int32_t>& list, uint32_t count)
{
    std::vector<int32_t> out;
    for (int32_t k : list)
        if (k >= 1 && static_cast<uint32_t>(k) <= count)
            out.push_back(k);
    // A worked case: list {5, 0, 3, 5, 12} with count 10 keeps {5, 3, 5}, sorts to {3, 5, 5} and
    // leaves {3, 5} after unique.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

} // namespace

bool CalcEngine::NTV2AUSREISSER(const double* source, const EllipsoidAxes& sourceAxes,
                                const PointFileRows& sourceRows, const double* target,
                                const EllipsoidAxes& targetAxes, const PointFileRows& targetRows,
                                uint32_t count, std::vector<int32_t>& outliers)
{
    bool failed = false;
    std::string error;
    int32_t found = 0;
    std::vector<std::pair<int32_t, double>> listed; // index, value

    host_.MELDUNGHINWEIS(message(kMsgTestingOutliers), "");

    std::vector<double> src, tgt, values;
    std::vector<int32_t> indices;
    // The sizes are computed in std::size_t, so 3 * count cannot wrap in 32-bit arithmetic; each
    // point takes three doubles.
    try {
        src.resize(std::size_t{3} * count);
        tgt.resize(std::size_t{3} * count);
    } catch (const std::bad_alloc&) {
        failed = true;
        error = message(kMsgNoMemory);
    }
    if (!failed) {
        uint32_t failing = 0;
        // The || short-circuits: when the source conversion fails, the target is not converted and
        // failing names the source point.
        if (!BLH2KAT(source, src.data(), sourceAxes, count, failing, pump()) ||
            !BLH2KAT(target, tgt.data(), targetAxes, count, failing, pump())) {
            failed = true;
            error = message(kMsgGeocentricOutOfRange, {numberText(failing)});
        }
    }
    if (!failed) {
        try {
            // Both buffers hold exactly kMaxOutliers entries, the capacity the layer is given in
            // the next call.
            values.assign(kMaxOutliers, 0.0);
            indices.assign(kMaxOutliers, 0);
        } catch (const std::bad_alloc&) {
            failed = true;
            error = message(kMsgNoMemory);
        }
    }
    if (!failed) {
        if (!terrakit::gettransoutliers(src.data(), tgt.data(), count, values.data(),
                                        indices.data(), kMaxOutliers, &found, 0)) {
            failed = true;
            terrakit::geterrorcode(error);
        }
    }

    if (!failed) {
        // A negative count from the layer counts as none; taken caps the loop at the buffer size,
        // while found keeps the layer's full count for the report.
        found = std::max(found, 0);
        const int32_t taken = std::min(found, kMaxOutliers);
        for (int32_t i = 0; i < taken; ++i) {
            const int32_t k = indices[static_cast<std::size_t>(i)];
            // The index must also lie within both row lists, because the report below reads
            // sourceRows and targetRows at k - 1.
            if (k >= 1 && static_cast<uint32_t>(k) <= count &&
                k <= static_cast<int32_t>(sourceRows.size()) &&
                k <= static_cast<int32_t>(targetRows.size()))
                listed.emplace_back(k, values[static_cast<std::size_t>(i)]);
        }
        // stable_sort keeps the layer's order among equal indices, and unique keeps the first of
        // each run: indices {7, 3, 7} with values {1.5, 2.0, 0.9} give (3, 2.0) and (7, 1.5).
        std::stable_sort(listed.begin(), listed.end(),
                         [](const auto& l, const auto& r) { return l.first < r.first; });
        listed.erase(std::unique(listed.begin(), listed.end(),
                                 [](const auto& l, const auto& r) { return l.first == r.first; }),
                     listed.end());

        std::string report =
            message(kMsgOutlierTestTitle) + "\r\n" + message(kMsgOutlierCriterion) + "\r\n";
        // Reaching the cap gets its own message, since the layer may have found more pairs than
        // the 100 entries taken.
        if (found >= kMaxOutliers)
            report += message(kMsgOutliersCapped, {numberText(found)});
        else if (found > 0)
            report += message(kMsgOutliersFound, {numberText(found)});
        else
            report += message(kMsgNoOutliers);
        report += "\r\n";
        // The heading follows from found, not from listed, so it appears even when every returned
        // index was invalid.
        if (found > 0) {
            report += message(kMsgOutlierListHeading) + "\r\n";
            for (const auto& [k, value] : listed) {
                // outliers is appended to, not cleared; what the caller put in it stays in front.
                outliers.push_back(k);
                const PointFileRow& s = sourceRows[static_cast<std::size_t>(k) - 1];
                const PointFileRow& t = targetRows[static_cast<std::size_t>(k) - 1];
                report += s.name.str() + ", " + t.name.str() + ", " + numberText(s.line) + ", " +
                          lsx::fixedText(value, 2) + "\r\n";
                VOEVENTLOOP();
            }
        }
        // The report goes to the protocol in every successful run, including one without outliers.
        SCHREIBEPROTO(report);
    }

    // A successful run with no outliers leaves notice empty, so the user sees no message.
    std::string notice;
    if (failed)
        notice = message(kMsgOutlierTestFailed) + ":\r\n" + error;
    else if (found >= kMaxOutliers)
        notice = message(kMsgOutliersCapped, {numberText(found)});
    else if (found > 0)
        notice = message(kMsgOutliersFound, {numberText(found)});
    if (!notice.empty()) {
        host_.MELDUNGHINWEIS(notice);
        cWarnungen += notice + "\r\n";
    }
    return !failed;
}

bool CalcEngine::NTV2AUSREISDEL(KOORDBLOCK& source, PointFileRows& sourceRows, KOORDBLOCK& target,
                                PointFileRows& targetRows, uint32_t& count,
                                const std::vector<int32_t>& outliers)
{
    bool failed = false;
    // Never past the end of the blocks or the rows, whatever the count says.
    const uint32_t usable =
        std::min({count, source.points(), target.points(), static_cast<uint32_t>(sourceRows.size()),
                  static_cast<uint32_t>(targetRows.size())});
    // Indices above usable are dropped here, so the loop below never reads past a block or a row
    // list.
    const std::vector<int32_t> remove = cleanIndices(outliers, usable);

    // One pass, keeping every pair not listed, in order.
    uint32_t kept = 0;
    std::size_t next = 0;
    // remove is ascending, so next advances only when j reaches its entry: with usable 5 and
    // remove {2, 4}, pair 3 moves to 2 and pair 5 moves to 3, leaving 3.
    for (uint32_t j = 1; j <= usable; ++j) {
        if (next < remove.size() && remove[next] == static_cast<int32_t>(j)) {
            ++next;
            continue;
        }
        ++kept;
        // kept never exceeds j, so each copy goes to a slot already read and no pair is
        // overwritten before it is moved.
        if (kept != j) {
            source.first(kept) = source.first(j);
            source.second(kept) = source.second(j);
            source.third(kept) = source.third(j);
            target.first(kept) = target.first(j);
            target.second(kept) = target.second(j);
            target.third(kept) = target.third(j);
            sourceRows.moveRow(kept - 1, j - 1);
            targetRows.moveRow(kept - 1, j - 1);
        }
        VOEVENTLOOP();
    }
    // Pairs beyond usable are not counted any more, even when count was larger than the blocks.
    count = kept;

    if (count == 0) {
        // Nothing left: no block of size 0, just none.
        source.release();
        target.release();
    } else if (!MEMREALLOC2(source, count * 24u) || !MEMREALLOC2(target, count * 24u)) {
        failed = true;
    }
    // The rows are cut to count even when the block could not be reallocated.
    sourceRows.resize(std::min<std::size_t>(sourceRows.size(), count));
    targetRows.resize(std::min<std::size_t>(targetRows.size(), count));

    if (failed) {
        const std::string notice =
            message(kMsgOutlierRemovalFailed) + ":\r\n" + message(kMsgNoMemory);
        host_.MELDUNGHINWEIS(notice);
        cWarnungen += notice + "\r\n";
    } else if (!remove.empty()) {
        const std::string notice =
            message(kMsgOutliersRemoved, {numberText(static_cast<long long>(remove.size()))});
        host_.MELDUNGHINWEIS(notice);
        cWarnungen += notice + "\r\n";
        // Only the removal notice goes to the protocol as well; a memory failure is reported to
        // the user and the warnings only.
        SCHREIBEPROTO(notice + "\r\n");
    }
    return !failed;
}
