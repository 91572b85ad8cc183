// The enhanced-metafile player: plays any bytes onto a small surface. A
// refused input leaves the surface untouched; an accepted one may draw
// anything, but never reads outside the input or crashes.
#include <QGuiApplication>
#include <QImage>

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "graphics/pictures/emfplayer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    // Text needs the font database of a GUI application (offscreen).
    static int argc = 1;
    static char name[] = "fuzz_metafile";
    static char* argv[] = {name, nullptr};
    static const bool platform = setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0;
    static QGuiApplication app(argc, argv);
    (void)platform;

    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    fw::DC dc(QSize(64, 48));
    const QImage before = *dc.image();
    const bool played = playEnhancedMetafile(bytes, dc, QRect(0, 0, 64, 48));
    if (!played)
        fuzzsupport::require(*dc.image() == before, "a refused metafile draws nothing");
    return 0;
}
