// The page content of a PDF file as Qt writes it: every stream, inflated
// where it is compressed, for tests and benchmarks that look at what a
// printout draws (not a PDF reader: only the simple layout Qt writes).
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtEndian>

#include <vector>

namespace pdfcontent {

// The contents of every stream of the file, inflated where the stream's
// dictionary names the Flate filter; a stream that does not inflate is left
// out.
inline std::vector<QByteArray> streams(const QByteArray& pdf)
{
    std::vector<QByteArray> out;
    qsizetype at = 0;
    while ((at = pdf.indexOf("stream", at)) >= 0) {
        // "endstream" is the end of the previous one.
        if (at >= 3 && pdf.mid(at - 3, 3) == "end") {
            at += 6;
            continue;
        }
        const qsizetype dictionary = pdf.lastIndexOf("<<", at);
        const bool flate =
            dictionary >= 0 && pdf.mid(dictionary, at - dictionary).contains("/FlateDecode");
        qsizetype begin = at + 6;
        if (begin < pdf.size() && pdf[begin] == '\r')
            ++begin;
        if (begin < pdf.size() && pdf[begin] == '\n')
            ++begin;
        const qsizetype end = pdf.indexOf("endstream", begin);
        if (end < 0)
            break;
        QByteArray data = pdf.mid(begin, end - begin);
        if (flate) {
            // qUncompress takes the size first (a hint; it grows as needed).
            QByteArray sized(4, '\0');
            qToBigEndian<quint32>(static_cast<quint32>(data.size() * 4 + 1024), sized.data());
            data = qUncompress(sized + data);
        }
        if (!data.isEmpty())
            out.push_back(data);
        at = end + 9;
    }
    return out;
}

// One path of a page's content: how it is painted ("S" stroked, "f" or
// "f*" filled, "n" only used as a clip, ...) and its segments (lines and
// curves; a rectangle counts four).
struct Path {
    QByteArray paint;
    int segments = 0;
};

// The paths of a page's content, in order.
inline std::vector<Path> paths(const QByteArray& content)
{
    std::vector<Path> out;
    Path current;
    bool open = false;
    for (const QByteArray& word : content.simplified().split(' ')) {
        if (word == "m" || word == "h") {
            open = true;
        } else if (word == "l" || word == "c" || word == "v" || word == "y") {
            open = true;
            ++current.segments;
        } else if (word == "re") {
            open = true;
            current.segments += 4;
        } else if (open &&
                   (word == "S" || word == "s" || word == "f" || word == "F" || word == "f*" ||
                    word == "B" || word == "B*" || word == "b" || word == "b*" || word == "n")) {
            current.paint = word;
            out.push_back(current);
            current = Path{};
            open = false;
        }
    }
    return out;
}

} // namespace pdfcontent
