// GENHMETAFILE: records drawing into an enhanced metafile file (".emf").
//
// The device holds a drawing context over a recording surface
// (metafileDC(), device type DEVICE_METAFILE: shapes draw in one pass on
// it, no refresh image). Everything painted between construction and
// DESTROY goes into the file, with logical (0, 0) at the lower left corner
// of the picture and y growing upwards; the file is written, complete, by
// DESTROY (EmfRecorder: through a temporary file renamed over the name, so
// an earlier file of that name survives a recording that cannot be
// written, and DESTROY reports it).
//
// Size: given in millimetres (both above 0), the canvas gets the screen's
// pixels per millimetre and the metafile the frame (0, 0, 100 w, 100 h) in
// 0.01 mm; otherwise the canvas is 500 x 500 pixels and the frame is the
// canvas at the screen's resolution.
//
// Description: "Plotweave", NUL, the description (default "Enhanced Meta
// File"), NUL, NUL; a description "X;Y" gives "Plotweave / X", NUL, "Y",
// NUL, NUL.
#pragma once

#include "graphics/devices/emfrecorder.h"
#include "graphics/devices/ownerdevice.h"

#include <memory>
#include <optional>
#include <string>

class GENHMETAFILE : public OwnerDevice {
public:
    // cFile nullopt: "plotweave.emf" in the program's folder. screen: the
    // reference screen (nullopt: the primary screen).
    explicit GENHMETAFILE(std::optional<std::string> cFile = {}, double nWidth = 0,
                          double nHeight = 0, std::optional<std::string> cDescription = {},
                          bool lPaintNew = true, PaintHook paint = {},
                          std::optional<EmfScreen> screen = {});
    ~GENHMETAFILE() override;

    // Re-reads the device; a canvas of 10 pixels or less ends here; clips
    // to the whole canvas and calls PAINT.
    GENHMETAFILE& PAINTNEW()
    {
        repaint();
        return *this;
    }
    // Closes the recording and writes the file. False when no file was
    // written (see error()); a second call returns false and does nothing.
    bool DESTROY();

    QRect CANVASAREA() const { return QRect(0, 0, width_, height_); }
    const std::string& fileName() const { return file_; }
    const std::string& error() const { return error_; }
    // The description as stored (UTF-16 code units, NULs included).
    const std::u16string& description() const { return description_; }
    // The frame in 0.01 mm, nullopt when none was given.
    std::optional<QSize> frame() const { return frame_; }

    // fw::Device
    int deviceType() const override { return NDEVICETYP_; }
    QSize canvasSize() const override { return QSize(width_, height_); }
    fw::DC* metafileDC() override { return PMETAFILEDC_.get(); }

    int NDEVICETYP_ = fw::DEVICE_METAFILE;
    std::unique_ptr<fw::DC> PMETAFILEDC_;

    // The default file: "plotweave.emf" in the program's folder.
    static std::string defaultFileName();
    // The stored description of a description text.
    static std::u16string descriptionOf(const std::string& cDescription);
    // The canvas in pixels of a size in millimetres on a screen (500 x 500
    // unless both are above 0).
    static QSize canvasOf(double nWidth, double nHeight, const EmfScreen& screen);

private:
    std::unique_ptr<EmfRecorder> recorder_;
    int width_ = 500;
    int height_ = 500;
    std::string file_;
    std::string error_;
    std::u16string description_;
    std::optional<QSize> frame_;
};
