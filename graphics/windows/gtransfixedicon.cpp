/*
 * Builds the pointing-hand cursor's picture from a character grid and draws a fixed 32 x 32 icon
 * over the owner's canvas. The icon is looked up by name on every paint. An empty name falls back
 * to the style's question-mark icon. A lookup that yields no image draws nothing.
 */
#include "graphics/windows/gtransfixedicon.h"

#include "graphics/windows/overcanvas.h"
#include "platform/fw/fw_controls.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

#include <array>

namespace {

// The hand, one character per pixel: X black, o white, + grey, blank
// transparent.
constexpr std::array<const char*, 32> kHand = {
    "                                ", "           XXX                  ",
    "          XoooX                 ", "          Xoo+X                 ",
    "          Xoo+X                 ", "          Xoo+X                 ",
    "          Xoo+X                 ", "          Xoo+X                 ",
    "          Xoo+X                 ", "          Xoo+XXXX              ",
    "          Xoo+XoooXXXX          ", "          Xoo+Xoo+XoooX         ",
    "          Xoo+Xoo+Xoo+XXXX      ", "       XXXXoo+Xoo+Xoo+XoooX     ",
    "      XoooXoo+Xoo+Xoo+Xoo+X     ", "     XooooXoo+Xoo+Xoo+Xoo+X     ",
    "    XoooooXoo+Xoo+Xoo+Xoo+X     ", "    XoooooooooooooooooooooX     ",
    "     Xooooooooooooooooooo+X     ", "      Xoooooooooooooooooo+X     ",
    "       Xooooooooooooooooo+X     ", "        Xoooooooooooooooo+X     ",
    "        Xoooooooooooooooo+X     ", "        Xoooooooooooooooo+X     ",
    "        Xoooooooooooooooo+X     ", "        Xoooooooooooooooo+X     ",
    "         Xooooooooooooooo+X     ", "         Xoooooooooooooo+X      ",
    "         Xoooooooooooooo+X      ", "         Xoooooooooooooo+X      ",
    "         XXXXXXXXXXXXXXXX       ", "                                ",
};

} // namespace

QImage GCURHAND::picture()
{
    // The transparent fill leaves every blank character fully transparent around the hand.
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // Each row string holds 32 characters, one per column. Any character other than X, o
            // or + leaves its pixel transparent.
            switch (kHand[static_cast<std::size_t>(y)][x]) {
            case 'X': image.setPixel(x, y, qRgb(0, 0, 0)); break;
            case 'o': image.setPixel(x, y, qRgb(255, 255, 255)); break;
            case '+': image.setPixel(x, y, qRgb(128, 128, 128)); break;
            default: break;
            }
        }
    }
    return image;
}

// The picture is built once per GCURHAND, and the hot-spot constants put the click point on the
// fingertip.
GCURHAND::GCURHAND() : cursor_(QPixmap::fromImage(picture()), kHotSpotX, kHotSpotY) {}

GTRANSFIXEDICON::GTRANSFIXEDICON(QWidget* owner, const QRect& geometry, const std::string& iconName)
    : QWidget(owner), iconName_(iconName)
{
    // The icon's lower-left corner stays where the control's was.
    const int bottom = geometry.y() + geometry.height();
    // For example, geometry (20, 50, 100, 10) has bottom 60, so the icon covers x 20..51 and y
    // 28..59, whatever the given width and height.
    setGeometry(geometry.x(), bottom - kIconHeight, kIconWidth, kIconHeight);
    gwin::drawOverCanvas(*this);
}

GTRANSFIXEDICON& GTRANSFIXEDICON::PAINTNEW()
{
    update();
    return *this;
}

QImage GTRANSFIXEDICON::currentIcon() const
{
    QImage icon;
    if (iconName_.empty()) {
        icon = QApplication::style()
                   ->standardIcon(QStyle::SP_MessageBoxQuestion)
                   .pixmap(kIconWidth, kIconHeight)
                   .toImage();
    } else {
        icon = fw::loadIconResource(iconName_);
    }
    // A null image here makes paintEvent draw nothing.
    if (icon.isNull())
        return {};
    // Any other size is stretched to 32 x 32 without smoothing and ignoring the aspect ratio, so a
    // 48 x 16 picture is squeezed across and stretched down.
    if (icon.size() != QSize(kIconWidth, kIconHeight))
        icon = icon.scaled(kIconWidth, kIconHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return icon.convertToFormat(QImage::Format_ARGB32);
}

void GTRANSFIXEDICON::paintEvent(QPaintEvent*)
{
    // Nothing is cached, so each repaint loads the icon again.
    const QImage icon = currentIcon();
    if (icon.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), icon);
}
