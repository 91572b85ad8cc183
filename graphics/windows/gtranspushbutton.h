// GTRANSPUSHBUTTON: the drawn push button for buttons on a painted
// background.
//
// Everything is as for the shaped push button (forms, mask, clicks, keys,
// focus, hand cursor, pictures and caption layout) except that the button
// has no background: inside its outline the owner's canvas shows through
// (Qt paints the owner beneath the button). It draws thin one-pixel frames
// (a raised button: light outer and dark inner line at rest, dark outer and
// light inner line when pressed or focused; a flat button one line), a
// dotted focus outline, and its caption, optionally with a shadow in the
// complementary colour one pixel up and to the left of it. The caption
// font is the widget's font without antialiasing once a font was set, the
// application's GUI font before.
#pragma once

#include "graphics/windows/gformpushbutton.h"

#include <QFont>

class GTRANSPUSHBUTTON : public GFORMPUSHBUTTON {
    Q_OBJECT

public:
    GTRANSPUSHBUTTON(QWidget* owner, const QRect& geometry, const QString& text = {},
                     const std::string& symMethod = {}, std::optional<int> form = std::nullopt);

    // The caption's shadow: on only for true.
    GTRANSPUSHBUTTON& SETSHADOW(std::optional<bool> lShadow);
    bool shadow() const { return LSHADOW_; }
    // The picture flags; none given: stretched, margins following the
    // form, drawn under the frame.
    GTRANSPUSHBUTTON& SETSTRETCH(std::optional<bool> stretch = true,
                                 std::optional<bool> formMargin = true,
                                 std::optional<bool> insideFrame = false);
    // The button has no background: a hollow brush each time; assigning
    // one changes nothing.
    QBrush BACKGROUND() const { return QBrush(Qt::NoBrush); }
    GTRANSPUSHBUTTON& BACKGROUND(const QBrush&) { return *this; }
    GFORMPUSHBUTTON& SETBACKCOLOR(std::optional<QColor>) = delete;
    // Has the owner repaint the area under the button (and so the button).
    GTRANSPUSHBUTTON& PAINTCLEAR();
    // Whether the owner is a graphic window that draws on the screen.
    bool ownerGraphic() const { return LOWNERGRAPHIC_; }
    const QFont& captionFont() const { return PTEXTFONT_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QRegion region(int inset, int cornerReduction, int grow) const;
    void part(QPainter& painter, int colorIndex, bool dotted, int inset) const;

    bool LOWNERGRAPHIC_ = false;
    bool LSHADOW_ = false;
    QFont PTEXTFONT_;
};
