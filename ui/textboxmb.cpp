#include "ui/textboxmb.h"

#include "platform/fw/fw_controls.h"
#include "platform/fw/fw_dc.h"
#include "ui/msgstring.h"
#include "ui/uiservices.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPointer>

#include <algorithm>

namespace {

QString qs(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QFont sansSerif(int points)
{
    QFont font(fw::mapFontFamily("Microsoft Sans Serif", 0));
    font.setPointSize(points);
    return font;
}

} // namespace

TEXTBOXMB::TEXTBOXMB(QWidget* owner, std::optional<std::string> caption,
                     std::optional<std::string> text, const std::string& indent, int textWidth,
                     int buttonWidth, WaitPicture picture, std::vector<MbCaption> buttons)
    : fw::DialogWindow(owner)
{
    setModal(true);
    if (buttonWidth < 50)
        buttonWidth = 100;
    setWindowTitle(qs(caption.value_or(std::string())));
    const QString body = qs(text.value_or(std::string("Click!")));

    QPalette pal = palette();
    pal.setColor(QPalette::Window, fw::sysColor(fw::COLOR_WINDOW));
    pal.setColor(QPalette::WindowText, fw::sysColor(fw::COLOR_WINDOWTEXT));
    setPalette(pal);
    setAutoFillBackground(true);

    // Picture and the box's own icon.
    const auto [icon, bitmap] = shownPicture(picture);
    setWindowIcon(!icon.isNull() ? icon : fw::libraryIcon(4));
    int pictureWidth = 0;
    int pictureHeight = 0;
    if (!icon.isNull() || !bitmap.isNull()) {
        oPicture_ = new fw::FixedPicture(this, kPictureId);
        if (!icon.isNull())
            oPicture_->setIcon(icon);
        else
            oPicture_->setBitmap(bitmap);
        pictureWidth = oPicture_->width();
        pictureHeight = oPicture_->height();
    }
    const bool withPicture = oPicture_ != nullptr;

    // Captions: a text or a standard number counts as a button.
    buttons.resize(8);
    QString captions[8];
    bool present[8] = {};
    int count = 0;
    for (int i = 0; i < 8; ++i) {
        if (const std::string* s = std::get_if<std::string>(&buttons[i])) {
            captions[i] = qs(*s);
            present[i] = true;
        } else if (const int* n = std::get_if<int>(&buttons[i])) {
            captions[i] = qs(GETMSGSTRING(*n));
            present[i] = true;
        }
        count += present[i] ? 1 : 0;
    }
    if (count == 0) {
        captions[0] = QStringLiteral("Close");
        present[0] = true;
        count = 1;
    }

    // The buttons, made from the last (see the default below), each as wide
    // as asked or as its caption needs in the buttons' font.
    const QFont buttonFont = sansSerif(8);
    int row = -kGap;
    for (int position = 8; position >= 1; --position) {
        if (!present[position - 1])
            continue;
        auto* b = new QPushButton(captions[position - 1], this);
        const std::string name = "BUT" + std::to_string(position);
        b->setObjectName(qs(name));
        b->setProperty("controlId", kFirstButtonId - (position - 1));
        b->setFont(buttonFont);
        b->setAutoDefault(true);
        b->resize(std::max(buttonWidth, b->sizeHint().width()), kButtonHeight);
        row += b->width() + kGap;
        QObject::connect(b, &QPushButton::clicked, this, [this, name] { invokeCommand(name); });
        buttons_[position - 1] = b;
        registerCommand(name, [this, position] { done(position); });
    }

    // The first widening.
    int width = textWidth;
    if (withPicture ? width + pictureWidth + kGap < row : width < row)
        width = withPicture ? row - pictureWidth - kGap : row;

    const QFont font = sansSerif(10);
    setFont(font);
    const QFontMetrics fm(font);
    const auto measure = [&fm](const QString& s) { return fm.horizontalAdvance(s); };
    block_ = layoutText(body, width, measure, fm.lineSpacing(), qs(indent));

    // Second widening: a text narrower than the row makes the box as wide
    // as the row.
    if (withPicture ? block_.width + pictureWidth + kGap < row : block_.width < row)
        width = withPicture ? row - pictureWidth - kGap : row;
    width_ = width;

    const int clientHeight = block_.height + 2 * kGap + kBand;
    int clientWidth = width + 2 * kGap;
    if (withPicture)
        clientWidth += pictureWidth + kGap;
    setFixedSize(clientWidth, clientHeight);

    // Positions from the bottom-left corner, y upwards (Qt y = height - y - h).
    oText_ = new fw::FixedText(this, kTextId);
    oText_->setFont(font);
    const int textX = kGap + (withPicture ? pictureWidth + kGap : 0);
    const int textY = kBand + kGap;
    oText_->setGeometry(textX, clientHeight - textY - block_.height, block_.width, block_.height);
    oText_->setText(block_.shown);

    int x = clientWidth;
    for (int position = 8; position >= 1; --position) {
        if (QPushButton* b = buttons_[position - 1]) {
            x -= b->width() + kGap;
            b->move(x, clientHeight - kGap - kButtonHeight);
        }
    }

    // Tab follows the row as the user sees it, from left to right (the
    // buttons were made from the right).
    QWidget* previous = nullptr;
    for (QPushButton* b : buttons_)
        if (b) {
            if (previous)
                QWidget::setTabOrder(previous, b);
            previous = b;
        }

    // As in the platform's message box, the first button is the default:
    // Return presses it, and it has the focus when the box opens (the
    // buttons are made from the last, which would otherwise take it). A
    // button the user moves the focus to answers Return in its place.
    for (QPushButton* first : buttons_)
        if (first) {
            first->setDefault(true);
            first->setFocus();
            break;
        }

    if (withPicture) {
        const int pictureY = kBand + kGap + block_.height / 2 - pictureHeight / 2;
        oPicture_->move(kGap, clientHeight - pictureY - pictureHeight);
    }
}

QPushButton* TEXTBOXMB::button(int position) const
{
    return position >= 1 && position <= 8 ? buttons_[position - 1] : nullptr;
}

int TEXTBOXMB::SHOW()
{
    QPointer<TEXTBOXMB> self(this);
    exec();
    // The nested loop may have ended the box's owner and with it the box.
    if (!self)
        return 0;
    const int pressed = result();
    uiServices().runPendingEventsUnthrottled();
    return self ? pressed : 0;
}

void TEXTBOXMB::paintEvent(QPaintEvent* event)
{
    fw::DialogWindow::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(QRect(0, height() - kBand, width(), kBand), fw::sysColor(fw::COLOR_MENU));
}
