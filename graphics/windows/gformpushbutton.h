// A push button drawn by the program itself, cut to an outline form.
//
// The button's widget mask is its form (rounded rectangle, ellipse, circle,
// rectangle or pill), so the owner's background shows around it. Inside,
// the button fills its background brush, draws a three-dimensional frame
// that follows the pressed and focus state, an optional picture and a
// centred caption that may wrap. A click (mouse, space bar, or the Return
// key released on the focused button) calls the owner's command named like
// the button, once. The pointing-hand cursor is shown over the button.
//
// Forms, as SETFORM takes them:
//   0 (and every value not listed) rounded rectangle, corner 10
//   1 ellipse
//   2 circle: the button is made square (the shorter side) and stays
//     centred where it was; stored as 1
//   5 rectangle
//   6 pill: rounded rectangle whose corner is the shorter side; stored as 0
// The mask is made by SETFORM only: a later resize keeps the old mask.
#pragma once

#include "graphics/windows/outline.h"

#include <QAbstractButton>
#include <QBrush>
#include <QImage>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

class GFORMPUSHBUTTON : public QAbstractButton {
    Q_OBJECT

public:
    // Style bits read at every paint.
    static constexpr unsigned BS_ICON = 0x40;
    static constexpr unsigned BS_BITMAP = 0x80;
    static constexpr unsigned BS_MULTILINE = 0x2000;
    static constexpr unsigned BS_FLAT = 0x8000;

    // owner: the window whose command the button calls; geometry in the
    // owner's pixels; text: the caption; symMethod: the name of the owner's
    // command to call on a click, taken only when the owner has such a
    // command (otherwise the button's object name is its name); form as
    // SETFORM, none giving 0.
    GFORMPUSHBUTTON(QWidget* owner, const QRect& geometry, const QString& text = {},
                    const std::string& symMethod = {}, std::optional<int> form = std::nullopt);

    // Stores the form and cuts the widget to it (table above).
    GFORMPUSHBUTTON& SETFORM(std::optional<int> form);

    // The three picture flags: a flag becomes true only for an argument of
    // true; anything else, none included, makes it false.
    GFORMPUSHBUTTON& SETSTRETCH(std::optional<bool> stretch = std::nullopt,
                                std::optional<bool> formMargin = std::nullopt,
                                std::optional<bool> insideFrame = std::nullopt);

    // A new background colour; none restores the system button face.
    GFORMPUSHBUTTON& SETBACKCOLOR(std::optional<QColor> colour);
    QBrush BACKGROUND() const { return backBrush_; }
    GFORMPUSHBUTTON& BACKGROUND(const QBrush& brush);

    // Asks for the whole button to be drawn anew.
    GFORMPUSHBUTTON& PAINTNEW();

    // The picture: a bitmap, drawn with the colour of its top-left pixel
    // transparent. Assigning one sets BS_BITMAP and clears BS_ICON; a null
    // picture removes it. (PAINTICON draws an icon through its own alpha
    // when one is held; the program's buttons assign none.)
    void setBitmap(const QImage& bitmap);

    // Style bits (BS_*), OR-ed in or taken out.
    void setButtonStyle(unsigned bits, bool on = true);
    unsigned buttonStyle() const { return style_; }

    // The caption colour; the disabled look draws the caption grey.
    void setTextColor(const QColor& colour);
    QColor textColor() const { return textColor_; }

    // The name of the owner's command a click calls.
    std::string nameSym() const;

    // State, for the owner and for tests.
    int form() const { return static_cast<int>(form_); }
    int corner() const { return corner_; }
    bool pressedLook() const { return pressed_; }
    bool focusedLook() const { return focused_; }
    bool stretch() const { return stretch_; }
    bool formMargin() const { return formMargin_; }
    bool insideFrame() const { return insideFrame_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

    // Draws one outline of the stored form with the system colour
    // colorIndex, inset by inset on every side and moved up and left by
    // shift; filled with the background brush when fill is set, dotted
    // (every other pixel) when dotted is set, else solid of penWidth pixels.
    void PAINTPART(QPainter& painter, int colorIndex, bool fill, bool dotted, int inset, int shift,
                   int penWidth) const;
    // Draws the bitmap or icon in the image area of the base margin.
    void PAINTBMP(QPainter& painter, int margin) const;
    void PAINTICON(QPainter& painter, int margin) const;

private:
    void render(QPainter& painter);
    void invokeOwnerCommand();
    // The outline of the form at the button's size, inset on every side,
    // with the corner reduced (round rectangles); kept per size, form and
    // corner, since making a curved one rasterises the outline.
    QRegion formRegion(int inset, int cornerReduction) const;

    bool pressed_ = false;
    bool focused_ = false;
    bool stretch_ = true;
    bool formMargin_ = true;
    bool insideFrame_ = true;
    gwin::OutlineKind form_ = gwin::OutlineKind::RoundRect;
    int corner_ = 0;
    QBrush backBrush_;
    QColor textColor_;
    bool textColorSet_ = false;
    unsigned style_ = 0;
    enum class ImageKind { None, Bitmap, Icon };
    ImageKind imageKind_ = ImageKind::None;
    // The stored image, when it is of the given kind (PAINTBMP, PAINTICON).
    void paintImage(QPainter& painter, int margin, ImageKind kind) const;
    QImage image_;      // as assigned
    QImage drawnImage_; // with its transparency applied
    std::string hyperLabelName_;

    struct KeptRegion {
        int inset, cornerReduction;
        QRegion region;
    };
    // The regions formRegion() made for keptFor_ (size, form, corner).
    mutable std::vector<KeptRegion> keptRegions_;
    mutable std::tuple<QSize, gwin::OutlineKind, int> keptFor_{};
};
