// A group box whose etched frame and caption are drawn over the owner's
// canvas, so that the owner's background shows inside and around the frame.
//
// The box keeps the size it was created with (W x H). It draws, relative to
// that rectangle's top-left pixel (x right, y down), with m half the
// caption's height and cx the caption's width:
//   - the dark frame (button shadow): top row m, left column 0, right column
//     W-1, bottom row H;
//   - the light frame (button highlight) one pixel right and below it: top
//     row m+1, left column 1, right column W, bottom row H+1;
//   - a gap in both top rows from x = 6 to x = 13 + cx around the caption,
//     which starts at (10, 0) in the caption colour; an empty caption leaves
//     no gap. An ampersand is shown as it is.
// So the frame reaches one column right of and two rows below the
// rectangle; the widget covers (W+2) x (H+2) pixels, is transparent for the
// mouse (the controls inside stay usable) and lies under its siblings.
//
// The caption font is the default GUI font until a font is set; a font that
// is set is used without font smoothing.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

class GTRANSGROUPBOX : public QWidget {
    Q_OBJECT

public:
    // geometry: the box's rectangle in the owner's pixels.
    GTRANSGROUPBOX(QWidget* owner, const QRect& geometry, const QString& caption = {});

    // Asks for the frame and caption to be drawn anew.
    GTRANSGROUPBOX& PAINTNEW();

    // Makes the owner repaint its canvas under the caption strip, 30 pixels
    // high over the box's width.
    GTRANSGROUPBOX& PAINTCLEAR();

    // The caption. Changing it repaints the box and the owner's background
    // under it, so no rest of a longer caption remains.
    void setText(const QString& caption);
    QString text() const { return caption_; }

    void setTextColor(const QColor& colour);
    QColor textColor() const { return textColor_; }

    int boxWidth() const { return boxWidth_; }
    int boxHeight() const { return boxHeight_; }
    // The font the caption is drawn in.
    QFont captionFont() const { return captionFont_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int boxWidth_;
    int boxHeight_;
    QString caption_;
    QColor textColor_;
    QFont captionFont_;
};
