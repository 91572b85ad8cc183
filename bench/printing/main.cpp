// Printing benchmark: 400 lines of 100 units with a one-pixel pen (every
// fourth one dashed) printed into a PDF file at 600 dots per inch.
//
// It prints the PDF's size, the size of its page content (its streams
// inflated), its paths (stroked, filled, clips) with the segments drawn,
// and the time of the printout, the best of three.
//
// Usage: bench_printing [PDF file]   (default: lines.pdf in the temp folder)
#include "graphics/context/graphics.h"
#include "graphics/devices/gprinter.h"
#include "testing/linefigure.h"
#include "testing/pdfcontent.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString file = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QDir::temp().filePath(QStringLiteral("lines.pdf"));
    constexpr int kLines = 400;
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
        PrintingDevice pdf;
        pdf.pdfFile = file;
        pdf.resolution = 600;
        const auto t = std::chrono::steady_clock::now();
        GPRINTER printer("lines", &pdf, 0, 0, {}, {},
                         [](GRAPHICS& g) { linefigure::paint(g, kLines, 40, 120, 120, 100); });
        if (!printer.isValid() || !printer.PAINTNEW() || !printer.DESTROY()) {
            std::fprintf(stderr, "the printout failed: %s\n", qPrintable(printer.error()));
            return 1;
        }
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count());
    }
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray bytes = in.readAll();
    qsizetype content = 0, strokes = 0, fills = 0, clips = 0, segments = 0;
    for (const QByteArray& s : pdfcontent::streams(bytes)) {
        content += s.size();
        for (const pdfcontent::Path& path : pdfcontent::paths(s)) {
            (path.paint == "S" ? strokes : path.paint == "n" ? clips : fills) += 1;
            if (path.paint != "n")
                segments += path.segments;
        }
    }
    std::printf("%d one-pixel lines at 600 dpi: PDF %lld bytes, page content %lld bytes\n", kLines,
                static_cast<long long>(bytes.size()), static_cast<long long>(content));
    std::printf("paths: %lld stroked, %lld filled, %lld clips; %lld segments drawn; "
                "printout %.3f s (best of 3)\n",
                static_cast<long long>(strokes), static_cast<long long>(fills),
                static_cast<long long>(clips), static_cast<long long>(segments), best);
    return 0;
}
