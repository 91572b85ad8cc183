// Text layout of the notification popups and the message box.
//
// A text is broken into paragraphs at CR LF, "<LF>" and "<lf>"; each
// paragraph loses its leading and trailing blanks and is word-wrapped at a
// width in pixels, measured by the caller's function (the window's font).
// Every output line that holds words ends with one blank, because the blank
// that follows each word is part of the line. A word that is wider than the
// width on its own is cut in its middle: characters on both sides of the cut
// are removed until the word with its three-character marker fits, and the
// marker is shown as "...". The cut ends on every input: when one side has
// no character left it stops, even if the word does not fit then.
//
// With an indent text, every continuation line of a paragraph that starts
// with a word (not the first word, not a cut word) begins with the indent;
// the indent is not measured.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Width in pixels of a text in the window's font.
using TextMeasure = std::function<int(const QString&)>;

// The paragraphs of a text: line breaks replaced, split, blanks trimmed.
// An empty text gives one empty paragraph.
QStringList splitParagraphs(QString text);

// The output lines of all paragraphs wrapped at width pixels. A paragraph
// always ends with its pending line, also when that is empty (so a cut word
// at the end of a paragraph is followed by an empty line).
QStringList wrapParagraphs(const QStringList& paragraphs, int width, const TextMeasure& measure,
                           const QString& indent = QString());

// One word cut in its middle to fit width; see the file comment.
QString cutWord(const QString& word, int width, const TextMeasure& measure);

// The laid-out text block.
struct TextBlock {
    QStringList lines;
    int lineHeight = 0;
    int width = 0;  // the widest line (with its trailing blank)
    int height = 0; // lines x line height
    QString shown;  // every line followed by a line feed
};

TextBlock layoutText(const QString& text, int width, const TextMeasure& measure, int lineHeight,
                     const QString& indent = QString());
