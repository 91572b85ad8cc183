// The file walk of the metafile player, its report, and the metafile shape.
// The player itself is filed by record family in graphics/pictures/emf/.
#include "graphics/pictures/emfplayer.h"

#include "graphics/pictures/emf/player.h"
#include "lib/filedir.h"

#include <uemf.h>
#include <uemf_safe.h>

#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cstring>
#include <vector>

std::string MetafilePlayReport::skippedText() const
{
    // Whole records (no part named) before the parts of the same type.
    std::map<std::pair<std::uint32_t, std::string>, int> entries(skippedParts.begin(),
                                                                 skippedParts.end());
    for (const auto& [type, count] : skipped)
        entries[{type, std::string()}] += count;
    std::string out;
    for (const auto& [key, count] : entries) {
        if (!out.empty())
            out += ", ";
        const char* name = U_emr_names(key.first);
        out += name && std::strcmp(name, "U_EMR_INVALID") != 0
                   ? std::string(name + 2) // without the library's "U_" prefix
                   : "record type " + std::to_string(key.first);
        if (!key.second.empty())
            out += " " + key.second;
        out += " x " + std::to_string(count);
    }
    return out;
}

bool playEnhancedMetafile(std::string_view bytes, fw::DC& dc, const QRect& target,
                          MetafilePlayReport* report)
{
    MetafilePlayReport local;
    MetafilePlayReport& rep = report ? *report : local;
    rep = {};
    U_EMRHEADER header;
    if (bytes.size() > kMaxMetafileBytes || bytes.size() < 88 ||
        !emf::readRecord(bytes.substr(0, std::min(bytes.size(), sizeof(header))), header)) {
        // A header shorter than the newest layout: copy what there is.
        if (bytes.size() < 88 || bytes.size() > kMaxMetafileBytes)
            return false;
        std::memset(&header, 0, sizeof(header));
        std::memcpy(&header, bytes.data(), std::min(bytes.size(), sizeof(header)));
    }
    if (header.emr.iType != U_EMR_HEADER || header.dSignature != U_ENHMETA_SIGNATURE ||
        header.emr.nSize < 88 || header.emr.nSize > bytes.size() || target.isEmpty())
        return false;
    if (header.emr.nSize < sizeof(header)) // older header: later fields absent
        std::memset(reinterpret_cast<char*>(&header) + header.emr.nSize, 0,
                    sizeof(header) - header.emr.nSize);

    emf::Player player(dc, target, header, rep);
    std::size_t at = header.emr.nSize;
    while (at + 8 <= bytes.size()) {
        U_EMR emr;
        std::memcpy(&emr, bytes.data() + at, sizeof(emr));
        if (emr.nSize < 8 || emr.nSize % 4 != 0 || emr.nSize > bytes.size() - at ||
            emr.iType < U_EMR_MIN || emr.iType > U_EMR_MAX) {
            rep.stoppedAtBrokenRecord = true;
            break;
        }
        if (!emf::taken(emr.iType)) {
            player.skip(emr.iType);
            at += emr.nSize;
            continue;
        }
        // libUEMF checks the record's own counts and offsets against its
        // size; it reads the record in place, so it gets an aligned copy.
        // Its check of SMALLTEXTOUT counts a rectangle that ETO_NO_RECT
        // leaves out: the player checks that record itself.
        std::vector<std::uint32_t> aligned(emr.nSize / 4);
        std::memcpy(aligned.data(), bytes.data() + at, emr.nSize);
        if (emr.iType != U_EMR_SMALLTEXTOUT &&
            !U_emf_record_safe(reinterpret_cast<const char*>(aligned.data()))) {
            rep.stoppedAtBrokenRecord = true;
            break;
        }
        if (!player.play(emr.iType, bytes.substr(at, emr.nSize))) {
            rep.stoppedAtBrokenRecord = emr.iType != U_EMR_EOF;
            break;
        }
        at += emr.nSize;
    }
    player.finish();
    return true;
}

OBJECTENHMETA::OBJECTENHMETA(GRAPHICS& context, double x, double y, double width, double height,
                             std::string fileName, int anchor)
    : OBJECTSHAPE(context), FX_(x), FY_(y), FWIDTH_(width), FHEIGHT_(height),
      CFILENAME_(std::move(fileName)), NANCHOR_(static_cast<std::uint32_t>(anchor))
{}

void OBJECTENHMETA::DRAW()
{
    const GraphicsState& g = state();
    int x, y, w, h;
    if (FWIDTH_ == 0.0 || FHEIGHT_ == 0.0) {
        x = g.NOFFSETX_;
        y = g.NOFFSETY_;
        w = g.ODIM_.width();
        h = g.ODIM_.height();
    } else {
        w = g.deviceW(FWIDTH_);
        h = g.deviceH(FHEIGHT_);
        const QPoint corner = anchoredCorner(FX_, FY_, w, h, static_cast<int>(NANCHOR_));
        x = corner.x();
        y = corner.y();
    }
    if (w <= 0 || h <= 0)
        return;
    // The size is checked before anything is read.
    const QFileInfo info(QString::fromUtf8(CFILENAME_.c_str()));
    if (CFILENAME_.empty() || !info.isFile() || info.size() > qint64(kMaxMetafileBytes))
        return;
    std::string bytes;
    if (!lsx::readWholeFile(CFILENAME_, bytes))
        return;
    forEachPass([&](fw::DC& dc) {
        // Device rows from the top: the target's top row is y + h - 1.
        MetafilePlayReport report;
        if (playEnhancedMetafile(bytes, dc, QRect(x, dc.yBase() - (y + h - 1), w, h), &report) &&
            !playReport)
            playReport = std::move(report);
    });
}
