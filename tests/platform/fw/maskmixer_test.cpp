// The mask mixer on a surface of pixels with a texture for its ink: a
// hatch or a pattern copied straight into the image pixel by pixel where
// it can be, the painter's fill through the marked runs elsewhere. Either
// way each marked pixel inside the clip takes what the painter gives it
// there (the texture's phase at device (0, 0), a hatch's gaps kept or in
// the background colour), the gaps of dashes the gap's colour, and nothing
// else changes: on the context's own image and in a band's layer moved to
// the band.
#include "platform/fw/fw_coverage.h"
#include "platform/fw/fw_dc.h"
#include "platform/fw/fw_maskmixer.h"

#include <gtest/gtest.h>

#include <QBitmap>
#include <QImage>
#include <QPainter>
#include <QRegion>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using fw::CoverageMask;

QImage cellOf(int w, int h, QImage::Format format, QRgb (*colour)(int x, int y))
{
    QImage cell(w, h, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            cell.setPixel(x, y, colour(x, y));
    return cell;
}

QBrush hatch()
{
    QImage cell(8, 8, QImage::Format_Mono);
    cell.setColor(0, qRgb(255, 255, 255));
    cell.setColor(1, qRgb(0, 0, 0));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            cell.setPixel(x, y, (x + y) % 8 == 0 || (x - y + 8) % 8 == 0 ? 1 : 0);
    return QBrush(QColor(160, 20, 40), QBitmap::fromImage(cell));
}

struct Case {
    const char* name;
    QBrush ink;
    Qt::BGMode mode = Qt::TransparentMode;
    QPainter::CompositionMode composition = QPainter::CompositionMode_SourceOver;
};

std::vector<Case> cases()
{
    const auto mixed = [](int x, int y) { return qRgb(40 * x, 30 * y, 200 - 20 * (x ^ y)); };
    return {
        {"hatch, its gaps open", hatch()},
        {"hatch, its gaps in the background", hatch(), Qt::OpaqueMode},
        {"8 x 8 pattern", QBrush(cellOf(8, 8, QImage::Format_RGB32, mixed))},
        {"5 x 3 pattern", QBrush(cellOf(5, 3, QImage::Format_RGB32, mixed))},
        {"pattern of translucent pixels",
         QBrush(cellOf(4, 4, QImage::Format_ARGB32,
                       [](int x, int y) { return qRgba(200, 40 * x, 50 * y, 60 * (x + y)); }))},
        {"pattern larger than a tile", QBrush(cellOf(70, 66, QImage::Format_RGB32, mixed))},
        {"pattern under XOR", QBrush(cellOf(8, 8, QImage::Format_RGB32, mixed)), Qt::OpaqueMode,
         QPainter::RasterOp_SourceXorDestination},
    };
}

// The painter p is set up to draw as the mixer's is.
void setUp(QPainter& p, const Case& c, QPoint band)
{
    p.translate(-band);
    p.setBrushOrigin(0, 0);
    p.setBackground(QColor(250, 240, 100));
    p.setBackgroundMode(c.mode);
    p.setCompositionMode(c.composition);
}

TEST(MaskMixer, TexturedMarksTakeWhatThePainterFillsThemWith)
{
    const QSize size(157, 61);
    QRegion clip;
    for (int x = 0; x < size.width(); x += 7)
        clip += QRect(x, 0, 4, size.height());
    clip &= QRegion(QRect(QPoint(0, 0), size)).subtracted(QRect(20, 25, 40, 6));
    // Rows the clip lets through whole: runs of ink longer than a copy.
    clip += QRect(0, 40, size.width(), 6);
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // The context's own image, and a layer of a band of it moved to the band.
        for (const QRect band : {QRect(QPoint(0, 0), size), QRect(13, 9, 131, 37)}) {
            SCOPED_TRACE(band.topLeft().x());
            QImage own(size, QImage::Format_RGB32);
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x)
                    own.setPixel(x, y, qRgb(3 * x, 255 - 4 * y, 90));
            const bool inBand = band.topLeft() != QPoint(0, 0);
            QImage layer = own.copy(band);
            QImage& target = inBand ? layer : own;
            QImage expected = target.copy();
            // Runs of ink and of gaps, some over each other (the ink wins),
            // and now and then a row wholly inked.
            std::mt19937 random(11);
            std::vector<std::uint8_t> kinds(std::size_t(size.width() * size.height()), 0);
            CoverageMask mask(band);
            ASSERT_EQ(mask.band(), band);
            for (int y = band.top(); y <= band.bottom(); ++y)
                for (int k = 0; k < (y % 5 == 0 ? 1 : 3); ++k) {
                    int from = band.left() + int(random() % unsigned(band.width()));
                    int to = std::min(band.right() + 1, from + 1 + int(random() % 30));
                    if (y % 5 == 0)
                        from = band.left(), to = band.right() + 1;
                    const std::uint8_t kind = k == 2 ? CoverageMask::kGap : CoverageMask::kInk;
                    mask.markInside(y, from, to, kind);
                    for (int x = from; x < to; ++x)
                        kinds[std::size_t(y * size.width() + x)] |= kind;
                }
            QRegion ink, gap;
            for (int y = band.top(); y <= band.bottom(); ++y)
                for (int x = band.left(); x <= band.right(); ++x) {
                    const std::uint8_t kind = kinds[std::size_t(y * size.width() + x)];
                    if (kind & CoverageMask::kInk)
                        ink += QRect(x, y, 1, 1);
                    else if (kind)
                        gap += QRect(x, y, 1, 1);
                }
            {
                QPainter p(&expected);
                setUp(p, c, band.topLeft());
                p.setClipRegion(ink & clip);
                p.fillRect(band, c.ink);
                p.setClipRegion(gap & clip);
                p.fillRect(band, p.background());
            }
            {
                QPainter p(&target);
                setUp(p, c, band.topLeft());
                fw::MaskMixer mixer(p, c.ink, p.background(), &own, inBand, fw::R2_COPYPEN);
                mixer.mix(mask, &clip);
            }
            int differing = 0;
            for (int y = 0; y < target.height(); ++y)
                for (int x = 0; x < target.width(); ++x)
                    differing += target.pixel(x, y) != expected.pixel(x, y);
            EXPECT_EQ(differing, 0);
        }
    }
}

} // namespace
