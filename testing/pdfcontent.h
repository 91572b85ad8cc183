// The page content of a PDF file as Qt writes it: every stream, inflated
// where it is compressed, for tests and benchmarks that look at what a
// printout draws (not a PDF reader: only the simple layout Qt writes).
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QPointF>
#include <QtEndian>

#include <cmath>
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

// A stroked path of a page's content as a reader draws it: its length, the
// pen's width and its dash array, all in the page's units (points).
struct Stroke {
    double length = 0.0;
    double width = 0.0;
    std::vector<double> dashes;
};

// The stroked paths of a page's content, in order: lengths, widths and
// dashes taken through the scale of the transforms in force (cm, saved and
// put back with q and Q) as they stand when the path is built or
// stroked; a curve counts its chord.
inline std::vector<Stroke> strokes(const QByteArray& content)
{
    struct State {
        double scale = 1.0, width = 1.0;
        std::vector<double> dashes;
    };
    std::vector<State> saved;
    State now;
    std::vector<Stroke> out;
    std::vector<double> operands, array;
    bool inArray = false;
    double length = 0.0;
    QPointF at, start;
    const auto lineTo = [&](QPointF to) {
        length += std::hypot(to.x() - at.x(), to.y() - at.y());
        at = to;
    };
    QByteArray spaced = content;
    spaced.replace('[', " [ ").replace(']', " ] ");
    for (const QByteArray& word : spaced.simplified().split(' ')) {
        bool number = false;
        const double v = word.toDouble(&number);
        if (number) {
            (inArray ? array : operands).push_back(v);
            continue;
        }
        const auto operand = [&](std::size_t fromEnd) {
            return operands.size() >= fromEnd ? operands[operands.size() - fromEnd] : 0.0;
        };
        if (word == "[") {
            inArray = true;
            array.clear();
        } else if (word == "]") {
            inArray = false;
        } else if (word == "q") {
            saved.push_back(now);
        } else if (word == "Q" && !saved.empty()) {
            now = saved.back();
            saved.pop_back();
        } else if (word == "cm") {
            now.scale *= std::sqrt(std::abs(operand(6) * operand(3) - operand(5) * operand(4)));
        } else if (word == "w") {
            now.width = operand(1);
        } else if (word == "d") {
            now.dashes = array;
        } else if (word == "m") {
            at = start = QPointF(operand(2), operand(1)) * now.scale;
        } else if (word == "l" || word == "c" || word == "v" || word == "y") {
            lineTo(QPointF(operand(2), operand(1)) * now.scale);
        } else if (word == "re") {
            length += 2 * (std::abs(operand(2)) + std::abs(operand(1))) * now.scale;
        } else if (word == "h") {
            lineTo(start);
        } else if (word == "S" || word == "s") {
            if (word == "s")
                lineTo(start);
            Stroke stroke{length, now.width * now.scale, now.dashes};
            for (double& d : stroke.dashes)
                d *= now.scale;
            out.push_back(std::move(stroke));
            length = 0.0;
        } else if (word == "f" || word == "F" || word == "f*" || word == "B" || word == "B*" ||
                   word == "b" || word == "b*" || word == "n") {
            length = 0.0;
        }
        operands.clear();
    }
    return out;
}

} // namespace pdfcontent
