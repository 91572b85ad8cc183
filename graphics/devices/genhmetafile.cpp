/*
 * Records drawing into a metafile. The constructor derives the file name, the description and the
 * pixel canvas, and gives them to an EmfRecorder. When the recorder opens, the constructor puts a
 * DC over it and then opens the drawing context. DESTROY, which the destructor also runs, first
 * finishes the file and then drops the DC and the recorder; a second call finds no recorder and
 * returns false.
 */
#include "graphics/devices/genhmetafile.h"

#include "graphics/gmath.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

namespace {

EmfScreen primaryScreen()
{
    EmfScreen s;
    // Without a primary screen, s stays empty and the fallback below replaces it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        s.pixels = screen->geometry().size();
        const QSizeF mm = screen->physicalSize();
        s.millimetres = QSize(qRound(mm.width()), qRound(mm.height()));
    }
    // Both sizes are replaced together, so the pixels-per-millimetre ratio always comes from one
    // matching pair.
    if (s.pixels.isEmpty() || s.millimetres.isEmpty()) {
        // 96 pixels per inch.
        s.pixels = QSize(1024, 768);
        s.millimetres = QSize(271, 203);
    }
    return s;
}

} // namespace

std::string GENHMETAFILE::defaultFileName()
{
    // applicationDirPath needs an application object; without one, the file goes into the working
    // directory.
    QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (dir.isEmpty())
        dir = QStringLiteral(".");
    return (dir + QStringLiteral("/plotweave.emf")).toStdString();
}

std::u16string GENHMETAFILE::descriptionOf(const std::string& cDescription)
{
    const QString text = QString::fromUtf8(cDescription.c_str());
    const qsizetype n = text.indexOf(QLatin1Char(';'));
    QString application = QStringLiteral("Plotweave");
    QString picture = text;
    if (n >= 0) {
        application += QStringLiteral(" / ") + text.left(n);
        picture = text.mid(n + 1);
    }
    const QString all = application + QChar(0) + picture + QChar(0) + QChar(0);
    // The length is passed explicitly so the embedded NULs stay in the string; read up to a
    // terminator instead, it would end after the application part.
    return std::u16string(reinterpret_cast<const char16_t*>(all.utf16()),
                          static_cast<std::size_t>(all.size()));
}

QSize GENHMETAFILE::canvasOf(double nWidth, double nHeight, const EmfScreen& screen)
{
    if (!(nWidth > 0 && nHeight > 0) || screen.millimetres.isEmpty())
        return QSize(500, 500);
    // With the fallback screen, 1024 / 271 ≈ 3.78 pixels per millimetre, so a width of 100 mm
    // gives whole(377.9).
    const double perMmX = static_cast<double>(screen.pixels.width()) / screen.millimetres.width();
    const double perMmY = static_cast<double>(screen.pixels.height()) / screen.millimetres.height();
    return QSize(whole(perMmX * nWidth), whole(perMmY * nHeight));
}

GENHMETAFILE::GENHMETAFILE(std::optional<std::string> cFile, double nWidth, double nHeight,
                           std::optional<std::string> cDescription, bool lPaintNew, PaintHook paint,
                           std::optional<EmfScreen> screen)
    : OwnerDevice(std::move(paint))
{
    file_ = cFile ? *cFile : defaultFileName();
    description_ = descriptionOf(cDescription.value_or("Enhanced Meta File"));
    const EmfScreen s = screen.value_or(primaryScreen());
    const QSize canvas = canvasOf(nWidth, nHeight, s);
    width_ = canvas.width();
    height_ = canvas.height();
    // Without a size, the frame stays nullopt and the recorder is given none.
    if (nWidth > 0 && nHeight > 0)
        frame_ = QSize(whole(nWidth * 100), whole(nHeight * 100));
    recorder_ = std::make_unique<EmfRecorder>(file_, canvas, frame_, description_, s);
    // A recorder that failed to open leaves no DC; error_ keeps its reason, and the context is
    // still opened below.
    if (recorder_->ok()) {
        PMETAFILEDC_ = std::make_unique<fw::DC>(recorder_.get(), canvas);
    } else {
        error_ = recorder_->error();
    }
    NDEVICETYP_ = fw::DEVICE_METAFILE;
    openContext(0, 0, width_, height_, lPaintNew);
}

GENHMETAFILE::~GENHMETAFILE()
{
    DESTROY();
}

bool GENHMETAFILE::DESTROY()
{
    bool written = false;
    // The metafile is closed before the context goes.
    if (recorder_) {
        // A recorder that never opened is not finished, so written stays false and error_ keeps
        // the error from opening.
        if (recorder_->ok()) {
            written = recorder_->finish();
            if (!written)
                error_ = recorder_->error();
        }
        PMETAFILEDC_.reset();
        recorder_.reset();
    }
    closeContext();
    return written;
}
