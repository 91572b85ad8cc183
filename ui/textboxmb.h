// TEXTBOXMB: the program's modal message box with up to eight buttons.
//
// An upper area in the window colour holds the picture (left) and the
// word-wrapped text (layout of textlayout.h, with an optional indent for
// continuation lines); a band of 45 pixels in the menu colour below holds
// the buttons, right-aligned, 25 pixels high, 10 pixels apart, each as wide
// as asked or wider where its caption needs it in the buttons' font. A button
// caption is a text, a standard button number (GETMSGSTRING: 1 OK,
// 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No, 9 Help; other numbers
// give an empty caption) or nothing (no button at that position). Without
// any button there is one "Close" button at position 1. The first button
// (the lowest position present) is the default: it has the focus when the
// box opens and Return presses it; Return presses a button that the user
// has given the focus instead.
//
// The box is at least as wide as its button row: the text width is widened
// once before wrapping and, when the wrapped text is narrower than the row,
// shrunk or widened to the row. SHOW returns after a button ended the box;
// RESULT is then the button's position (1 to 8), not its place on screen;
// a box closed otherwise gives 0. Texts are shown as plain text.
//
// Typical use:  TEXTBOXMB box(owner, title, text, "", 400, 100, {}, {6, 7});
//               box.SHOW(); if (box.RESULT() == 1) ...
#pragma once

#include "platform/fw/fw_windows.h"
#include "ui/textlayout.h"
#include "ui/waitbox.h"

#include <QPushButton>

#include <optional>
#include <string>
#include <variant>
#include <vector>

// A button caption: none, a text, or a standard button number.
using MbCaption = std::variant<std::monostate, std::string, int>;

class TEXTBOXMB : public fw::DialogWindow {
public:
    static constexpr int kTextId = 1230;
    static constexpr int kPictureId = 2376;
    static constexpr int kFirstButtonId = 7315; // BUT1; BUT8 is 7308
    static constexpr int kButtonHeight = 25;
    static constexpr int kBand = 45;
    static constexpr int kGap = 10;

    // textWidth is not raised to any minimum; a buttonWidth below 50
    // becomes 100. Captions beyond the eighth are ignored.
    TEXTBOXMB(QWidget* owner, std::optional<std::string> caption, std::optional<std::string> text,
              const std::string& indent = {}, int textWidth = 400, int buttonWidth = 100,
              WaitPicture picture = {}, std::vector<MbCaption> buttons = {});

    // Shows the box modally; returns when it has ended, with RESULT (0 when
    // the box was destroyed meanwhile, for instance with its owner: then the
    // object must not be used any more).
    int SHOW();
    int RESULT() const { return result(); }

    // The buttons created, in position order (nullptr for a skipped
    // position); the text and picture controls.
    QPushButton* button(int position) const;
    const TextBlock& textBlock() const { return block_; }
    fw::FixedText* textControl() const { return oText_; }
    fw::FixedPicture* pictureControl() const { return oPicture_; }
    // The text width after both widenings.
    int textWidth() const { return width_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    fw::FixedText* oText_ = nullptr;
    fw::FixedPicture* oPicture_ = nullptr;
    QPushButton* buttons_[8] = {};
    TextBlock block_;
    int width_ = 0;
};
