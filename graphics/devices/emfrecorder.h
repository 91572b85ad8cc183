// Recording drawing into an enhanced metafile file (".emf").
//
// EmfRecorder is the recording surface behind a metafile device's DC: every
// figure the DC is asked to draw becomes the matching metafile record
// (move/line, polyline, polygon, poly-polygon, Bezier curve (a closed one
// as a path), rectangle, ellipse, rounded rectangle, arc, chord, pie,
// pixel, text, picture, clip rectangle, region and path; a picture with a transparent colour as a
// transparent copy, one mixed with the surface bit by bit with its raster
// operation, one blended as an alpha blend), preceded by the records that bring
// the recorded pen, brush, font, mix mode, background and text settings (and
// the polygon fill mode before a polygon or filled curve) in line with the
// DC's. Coordinates are recorded as the DC received them
// (logical, y up); the mapping records written at the start (anisotropic,
// viewport extent (w, h), window extent (w, -h), viewport origin (0, h - 1))
// make a player turn them into picture pixels with the origin at the lower
// left corner. What the DC holds between the pixels (a clip path's points,
// the polygon narrowing it, a fill or curve through such points, a
// geometric pen whose dashes are lengths and the figure it draws) is
// written in a finer unit, the window's extent widened around it and put
// back after it: the sixty-fourths a player fills in, or a coarser power of
// two such that every coordinate, extent and pen width, times the largest
// extent the file sets, fits 32 bits (16ths on a canvas of 2 000 pixels).
// A figure the file itself draws past that in whole pixels keeps each
// number within the 27 bits a coordinate of the reference device holds
// (a pen wider than that held to it). Played on its own canvas a recording
// gives the pixels of the direct play, up to the edge pixels of curves
// (their control points rounded to the unit before they are flattened)
// and the ends of fine dashes whose length the unit does not hold (a
// canvas scaled by other than a power of two); played on another canvas,
// up to edge pixels. A dash pattern whose period is under a pixel inks its
// share of the stroke's pixels, whatever its sizes: one the unit holds
// worse than it could (dashes of a ten-thousandth of a pixel round to
// nothing) is written scaled in proportion to the period of the fewest
// units that holds its share best, its ink the same and its pixels the
// direct play's where its share is simple and its period short (played on
// a canvas many times larger, its period may pass a pixel: the share
// stays). A clip path the DC knows as paths combined by their modes is
// written as those paths, so that curves stay curves. A convex polygon
// cutting the clip path (a turned text's rectangle, a clip rectangle under
// a turned mapping) is written in sixty-fourths on any canvas its reach
// allows, about an origin at its own centre: its numbers follow its own
// reach, not the canvas's.
//
// The file is built in memory and written only by finish(): into a
// temporary file in the target's folder (lsx::ReplacementFile, opened when
// the recording starts) that takes the target's name only when every byte
// reached the disk, so an earlier file of that name survives a failed
// recording or a full disk, and no half-written metafile is ever seen under
// the name.
#pragma once

#include "platform/fw/fw_dc.h"

#include <QSize>

#include <memory>
#include <optional>
#include <string>

struct EmfScreen {
    QSize pixels;      // HORZRES x VERTRES
    QSize millimetres; // HORZSIZE x VERTSIZE
};

class EmfRecorder : public fw::DCRecorder {
public:
    // canvas: the picture's size in pixels; frame: the picture frame in
    // 0.01 mm (nullopt: the canvas at the screen's resolution);
    // description: UTF-16 code units including its NULs.
    EmfRecorder(std::string fileName, QSize canvas, std::optional<QSize> frame,
                std::u16string description, EmfScreen screen);
    ~EmfRecorder() override;
    EmfRecorder(const EmfRecorder&) = delete;
    EmfRecorder& operator=(const EmfRecorder&) = delete;

    // Whether recording could start (libUEMF's buffer exists).
    bool ok() const;
    // Ends the recording and writes the file (temporary file + rename).
    // False, with the reason in error(), when nothing was written; the
    // recording is over either way. A second call returns false.
    bool finish();
    const std::string& error() const { return error_; }
    const std::string& fileName() const { return fileName_; }

    // fw::DCRecorder
    void lineTo(const fw::DC& dc, QPoint from, QPoint to) override;
    void polyline(const fw::DC& dc, std::span<const QPoint> points) override;
    void polygon(const fw::DC& dc, std::span<const QPoint> points) override;
    void polyPolygon(const fw::DC& dc, std::span<const QPoint> points,
                     std::span<const int> counts) override;
    void polyBezier(const fw::DC& dc, std::span<const QPoint> points, bool closeAndFill) override;
    // Figures between the pixels written in a finer unit than a pixel, as
    // clip paths are (whole points as the figures above).
    void polyBezier(const fw::DC& dc, std::span<const QPointF> points, bool closeAndFill) override;
    void fillPath(const fw::DC& dc, const QPainterPath& devicePath) override;
    void stretchImage(const fw::DC& dc, int x1, int y1, int x2, int y2, const QImage& picture,
                      std::optional<fw::COLORREF> transparent) override;
    void mixImage(const fw::DC& dc, int x1, int y1, int x2, int y2, const QImage& picture,
                  fw::ImageMix mix, double opacity) override;
    void rectangle(const fw::DC& dc, int x1, int y1, int x2, int y2) override;
    void ellipse(const fw::DC& dc, int x1, int y1, int x2, int y2) override;
    void roundRect(const fw::DC& dc, int x1, int y1, int x2, int y2, int cornerW,
                   int cornerH) override;
    void arc(const fw::DC& dc, ArcKind kind, int x1, int y1, int x2, int y2, int sx, int sy, int ex,
             int ey) override;
    void fillRect(const fw::DC& dc, int x1, int y1, int x2, int y2,
                  const fw::Brush& brush) override;
    void setPixel(const fw::DC& dc, int x, int y, fw::COLORREF c) override;
    void bitBlt(const fw::DC& dc, int x, int y, int w, int h, const QImage& picture) override;
    void textOut(const fw::DC& dc, int x, int y, const std::string& text) override;
    void clip(const fw::DC& dc, std::optional<QRect> deviceRect) override;
    // A region as its rectangles, and a clip path as the path (its figures
    // closed, in logical units) selected within the rectangle: each once,
    // whatever the figures it cuts.
    bool clipRegion(const fw::DC& dc, const QRegion& deviceRegion) override;
    void clipPath(const fw::DC& dc, const QPainterPath& devicePath, const QRect& within) override;
    // The path recorded last within a narrower rectangle (a text's): the
    // texts and fills drawn meanwhile cut by it themselves, the path
    // recorded again only for another figure.
    void clipPathWithin(const fw::DC& dc, const QPainterPath& devicePath,
                        const QRect& within) override;
    // The path recorded last cut also by a convex polygon: each figure
    // drawn meanwhile recorded within a saved level that selects the
    // polygon as a clip path beside it.
    void clipPathNarrowed(const fw::DC& dc, const QPolygonF& devicePolygon) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
    std::string fileName_;
    std::string error_;
};
