// Plays one enhanced metafile onto a width x height memory surface and
// prints the time it took, the process's peak memory and the drawing work
// counted (fw::figureWork()). One file a process, so that the peak memory
// is the file's own.
//
//     bench_dashes FILE [WIDTH HEIGHT [PICTURE.png]]
#include "graphics/pictures/emfplayer.h"
#include "platform/fw/fw_dc.h"

#include <QFile>
#include <QGuiApplication>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2 || argc == 3 || argc > 5) {
        std::fprintf(stderr, "usage: bench_dashes FILE [WIDTH HEIGHT [PICTURE.png]]\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QByteArray bytes = in.readAll();
    const QSize size =
        argc >= 4 ? QSize(std::atoi(argv[2]), std::atoi(argv[3])) : QSize(1000, 1000);
    fw::DC dc(size);
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    fw::resetFigureWork();
    const auto start = std::chrono::steady_clock::now();
    const bool played = playEnhancedMetafile(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), dc,
        QRect(QPoint(0, 0), size));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    std::printf("%s on %dx%d: %s, %.3f s, peak %ld MiB (%+ld MiB while playing), work %lld\n",
                argv[1], size.width(), size.height(), played ? "played" : "refused", took.count(),
                after.ru_maxrss / 1024, (after.ru_maxrss - before.ru_maxrss) / 1024,
                fw::figureWork());
    if (argc == 5 && !dc.image()->save(QString::fromLocal8Bit(argv[4]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}
