// A transparent fixed icon and the pointing-hand cursor.
//
// GTRANSFIXEDICON shows an icon over the owner's canvas; around the icon's
// shape the owner's background shows through. The icon is named by the
// control's label caption (a picture resource of the program); an empty
// caption shows the question-mark icon, an unknown name shows nothing. The
// icon takes the system icon size (32 x 32) with its lower-left corner at
// the lower-left corner of the rectangle the control was created with,
// whatever that rectangle's size. The widget is transparent for the mouse
// and lies under its siblings.
//
// GCURHAND is the program's pointing-hand cursor: 32 x 32 pixels, a white
// hand with a black outline and grey shading whose index finger points up;
// the hot spot (12, 1) is the fingertip.
#pragma once

#include <QCursor>
#include <QImage>
#include <QWidget>

#include <string>

class GCURHAND {
public:
    GCURHAND();
    const QCursor& cursor() const { return cursor_; }

    static constexpr int kHotSpotX = 12;
    static constexpr int kHotSpotY = 1;
    // The cursor's picture (ARGB, transparent around the hand).
    static QImage picture();

private:
    QCursor cursor_;
};

class GTRANSFIXEDICON : public QWidget {
    Q_OBJECT

public:
    static constexpr int kIconWidth = 32;
    static constexpr int kIconHeight = 32;

    // geometry: the rectangle the control is created with, in the owner's
    // pixels; iconName: the label caption naming the icon.
    GTRANSFIXEDICON(QWidget* owner, const QRect& geometry, const std::string& iconName = {});

    // Asks for the icon to be drawn anew.
    GTRANSFIXEDICON& PAINTNEW();

    // The label caption.
    const std::string& iconName() const { return iconName_; }

    // The picture drawn now: the named icon, the question mark for an empty
    // name, null for an unknown name.
    QImage currentIcon() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string iconName_;
};
