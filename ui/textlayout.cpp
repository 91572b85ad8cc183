/*
 * splitParagraphs normalises the breaks and trims each paragraph. wrapParagraphs fills lines
 * greedily, word by word, and hands a word too wide on its own to cutWord. layoutText chains the
 * two and measures the lines to give the block's width, height and shown text.
 */
#include "ui/textlayout.h"

#include "lib/text.h"

#include <algorithm>

namespace {

const QString kCutMarker = QStringLiteral(",.,");

// The text without the blanks on either side (tabs and line ends stay).
QString trimBlanks(const QString& s)
{
    const std::string utf8 = s.toStdString();
    return QString::fromStdString(std::string(lsx::trimmed(utf8, " ")));
}

} // namespace

QStringList splitParagraphs(QString text)
{
    // CR LF is replaced as a pair; a lone CR is no break and stays inside its paragraph.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QStringLiteral("<LF>"), QStringLiteral("\n"));
    text.replace(QStringLiteral("<lf>"), QStringLiteral("\n"));
    QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (QString& p : paragraphs)
        p = trimBlanks(p);
    return paragraphs;
}

QString cutWord(const QString& word, int width, const TextMeasure& measure)
{
    // Example: "abcdefgh" splits into "abcd" and "efgh"; the first pass gives "abc" and "fgh", and
    // if "abc,.,fgh" fits, the result is "abc...fgh". A one-character word has an empty left half
    // and comes back as "..." followed by the word.
    const qsizetype half = word.size() / 2;
    QString left = word.left(half);
    QString right = word.mid(half);
    // The whole word is known to be too wide: the first pass removes at once.
    do {
        if (left.isEmpty() || right.isEmpty())
            break;
        left.chop(1);
        right.remove(0, 1);
    } while (measure(left + kCutMarker + right) > width);
    return left + QStringLiteral("...") + right;
}

QStringList wrapParagraphs(const QStringList& paragraphs, int width, const TextMeasure& measure,
                           const QString& indent)
{
    QStringList lines;
    for (const QString& paragraph : paragraphs) {
        const QStringList words = paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QString pending;
        for (qsizetype i = 0; i < words.size();) {
            const QString& word = words.at(i);
            if (measure(pending + word) <= width) {
                // An empty pending line with i above 0 is a continuation line of the paragraph.
                if (pending.isEmpty() && i > 0 && !indent.isEmpty())
                    pending = indent;
                pending += word + QLatin1Char(' ');
                ++i;
            } else if (!pending.isEmpty()) {
                lines << pending;
                pending.clear();
            } else {
                lines << cutWord(word, width, measure);
                ++i;
            }
        }
        // An empty paragraph yields one empty line.
        lines << pending;
    }
    return lines;
}

TextBlock layoutText(const QString& text, int width, const TextMeasure& measure, int lineHeight,
                     const QString& indent)
{
    TextBlock block;
    block.lines = wrapParagraphs(splitParagraphs(text), width, measure, indent);
    block.lineHeight = lineHeight;
    // Example: 3 lines at a line height of 16 give a height of 48.
    block.height = static_cast<int>(block.lines.size()) * lineHeight;
    for (const QString& line : block.lines) {
        block.width = std::max(block.width, measure(line));
        block.shown += line + QLatin1Char('\n');
    }
    return block;
}
