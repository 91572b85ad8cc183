/*
 * Builds the framework's static controls on QLabel, set up to show text or a picture with no
 * margins, indent or focus, and maps the framework's icon numbers onto the style's standard icons.
 */
#include "platform/fw/fw_static.h"

#include <QApplication>
#include <QStyle>

namespace fw {

FixedText::FixedText(QWidget* owner, int /*id*/) : QLabel(owner)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setContentsMargins(0, 0, 0, 0);
    setMargin(0);
    setIndent(0);
    setFocusPolicy(Qt::NoFocus);
}

FixedPicture::FixedPicture(QWidget* owner, int /*id*/) : QLabel(owner)
{
    setContentsMargins(0, 0, 0, 0);
    setMargin(0);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFocusPolicy(Qt::NoFocus);
    // Until a picture is set, the control takes no room.
    resize(0, 0);
}

void FixedPicture::setIcon(const QIcon& icon)
{
    // The control is sized to the icon side, whatever pixmap the icon gives.
    setPixmap(icon.pixmap(kIconSize, kIconSize));
    resize(kIconSize, kIconSize);
}

void FixedPicture::setBitmap(const QImage& image)
{
    setPixmap(QPixmap::fromImage(image));
    resize(image.size());
}

QIcon libraryIcon(int number)
{
    QStyle* style = QApplication::style();
    switch (number) {
    case 2: return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case 3: return style->standardIcon(QStyle::SP_MessageBoxCritical);
    // Number 4 with no application icon breaks out to the information icon below, as numbers 1 and
    // any other do.
    case 4:
        if (!QApplication::windowIcon().isNull())
            return QApplication::windowIcon();
        break;
    case 5: return style->standardIcon(QStyle::SP_MessageBoxQuestion);
    default: break;
    }
    return style->standardIcon(QStyle::SP_MessageBoxInformation);
}

} // namespace fw
