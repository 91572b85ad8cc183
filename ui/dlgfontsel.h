// DLGFONTSEL: choice of a font in the font dialog.
//
// The caller gives an owner and an initial font: a packed font text (as
// FONTTOSTRING writes it) or a face name with a style code (0 normal,
// 1 light, 2 bold, plus 10 for italic); nothing gives "Times New Roman",
// 10 points, normal. It may narrow the choice (TRUETYPEFONTS,
// FIXEDPITCHFONTS, VARIABLEPITCHFONTS), shows the dialog with SHOW, and
// reads the chosen font while the last SHOW was confirmed; otherwise every
// property is neutral (0, false, "", no font). Sizes are limited to 4 to
// 22 points: the dialog refuses another size with a message and stays
// open.
//
// Packed font text: weight, height, width as four places each (zero
// filled; a negative height as "-013"), "T" or "F" for italic, then the
// face name: Arial, 700, 16, 0, italic is "070000160000TArial".
//
// Heights are logical-font heights in pixels: negative for the character
// height (-13 is 10 points at 96 dots per inch).
#pragma once

#include "platform/fw/fw_dc.h"

#include <QFont>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWidget;

class DLGFONTSEL {
public:
    static constexpr std::uint32_t CF_SCREENFONTS = 0x1;
    static constexpr std::uint32_t CF_INITTOLOGFONTSTRUCT = 0x40;
    static constexpr std::uint32_t CF_SCRIPTSONLY = 0x400;
    static constexpr std::uint32_t CF_LIMITSIZE = 0x2000;
    static constexpr std::uint32_t CF_FIXEDPITCHONLY = 0x4000;
    static constexpr std::uint32_t CF_TTONLY = 0x40000;
    static constexpr int kSizeMin = 4;  // points
    static constexpr int kSizeMax = 22; // points

    DLGFONTSEL(QWidget* owner, const std::string& fontText = {}, std::optional<int> style = {});

    DLGFONTSEL& TRUETYPEFONTS();
    DLGFONTSEL& FIXEDPITCHFONTS();
    DLGFONTSEL& VARIABLEPITCHFONTS();
    // Runs the dialog modally; true when the user confirmed it.
    bool SHOW();

    bool ITALIC() const;
    int WEIGHT() const;
    int HEIGHT() const;
    int WIDTH() const;
    std::string FONTNAME() const;
    std::string FONTTOSTRING() const;
    // A new font object of the chosen font each time; null when not
    // confirmed.
    std::shared_ptr<QFont> FONT();

    // The logical font the dialog starts from (and, after a confirmed SHOW,
    // the chosen one) and the dialog flags.
    const fw::LogFont& logFont() const { return logFont_; }
    std::uint32_t flags() const { return flags_; }

    // The dialog itself: receives the owner, the start font and the flags,
    // returns the chosen font or nothing for a cancel. Tests replace it;
    // an empty function restores Qt's font dialog. Returns the previous one.
    using Chooser =
        std::function<std::optional<fw::LogFont>(QWidget*, const fw::LogFont&, std::uint32_t)>;
    static Chooser setChooser(Chooser chooser);

private:
    QWidget* owner_;
    fw::LogFont logFont_;
    std::uint32_t flags_ = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_SCRIPTSONLY | CF_LIMITSIZE;
    bool ok_ = false;
    std::shared_ptr<QFont> font_;
};

// Pixels per inch vertically of the owner's screen (96 offscreen).
int logicalDpiY(QWidget* owner);
