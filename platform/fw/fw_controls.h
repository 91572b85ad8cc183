// What the program's drawn controls need of the platform beyond Qt itself:
// the fixed system colours, the single-byte font description handed to
// drawn controls, named picture resources and the command table through
// which a click reaches the owner's method of the control's name.
//
// Coordinates here are Qt's: pixels, origin at the top-left, y downwards.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>

#include "platform/fw/fw_dc.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>

class QWidget;

namespace fw {

// ---------------------------------------------------------------------------
// System colours
//
// Index numbers of the classic system colour table. The values are fixed (a
// grey "classic" scheme) rather than taken from the desktop, so that every
// drawn control looks, and tests, the same on every machine.
enum SysColorIndex : int {
    COLOR_SCROLLBAR = 0,
    COLOR_BACKGROUND = 1,
    COLOR_ACTIVECAPTION = 2,
    COLOR_INACTIVECAPTION = 3,
    COLOR_MENU = 4,
    COLOR_WINDOW = 5,
    COLOR_WINDOWFRAME = 6,
    COLOR_MENUTEXT = 7,
    COLOR_WINDOWTEXT = 8,
    COLOR_CAPTIONTEXT = 9,
    COLOR_ACTIVEBORDER = 10,
    COLOR_INACTIVEBORDER = 11,
    COLOR_APPWORKSPACE = 12,
    COLOR_HIGHLIGHT = 13,
    COLOR_HIGHLIGHTTEXT = 14,
    COLOR_BTNFACE = 15,
    COLOR_BTNSHADOW = 16,
    COLOR_GRAYTEXT = 17,
    COLOR_BTNTEXT = 18,
    COLOR_INACTIVECAPTIONTEXT = 19,
    COLOR_BTNHIGHLIGHT = 20,
    COLOR_3DDKSHADOW = 21,
    COLOR_3DLIGHT = 22,
    COLOR_INFOTEXT = 23,
    COLOR_INFOBK = 24,
};

// The colour of a system colour index; an index outside the table gives
// black.
QColor sysColor(int index);

// ---------------------------------------------------------------------------
// Font description of a Qt font
//
// The logical font of the drawing layer (fw_dc.h) filled from a Qt font, as
// the drawn controls ask for it before they make their own font from it:
// height negative (the character height in pixels), weight 100..900, quality
// 3 when the font is drawn without smoothing. The face name keeps at most
// its first 31 bytes, as the classic record's 32-byte field holds 31
// characters and a zero; an empty family gives an empty name.
inline constexpr std::size_t kLogFontFaceChars = 31;
inline constexpr int NONANTIALIASED_QUALITY = 3;
LogFont GETLOGFONTSTRUCT(const QFont& font);

// The font controls get when none was set: the system's default GUI font,
// 8 points of the sans-serif face (11 pixels at 96 dots per inch).
QFont defaultGuiFont();

// ---------------------------------------------------------------------------
// Named picture resources
//
// Bitmaps and icons are looked up by their resource name (case as given):
// first among the pictures registered at run time, then in Qt's resource
// system under ":/bitmaps/<name>" and ":/icons/<name>" (".png" added when
// the name has no suffix). An unknown name gives a null image.
void registerBitmapResource(const std::string& name, const QImage& image);
void registerIconResource(const std::string& name, const QImage& image);
QImage loadBitmapResource(const std::string& name);
QImage loadIconResource(const std::string& name);

// Path in Qt's resource system of one of the program's built-in pictures
// (under ":/res"), found by name without regard to case ("bmpsculpt" finds
// ":/res/BMPSCULPT.bmp"); "" when there is none.
QString resourcePath(const std::string& name);

// ---------------------------------------------------------------------------
// Commands
//
// A window that owns push buttons registers its button methods by name; a
// click on a button calls the method named like the button. Names are
// compared exactly.
//
// No exception leaves a command: what its method throws (a failed
// allocation among others) ends the method, is handed to the command
// failure handler and the program goes on.
class CommandTarget {
public:
    virtual ~CommandTarget() = default;

    bool hasCommand(std::string_view name) const;

    // Calls the method registered under name; returns false (and calls
    // nothing) when there is none. A method that throws counts as called.
    bool invokeCommand(std::string_view name);

protected:
    void registerCommand(std::string name, std::function<void()> method);

private:
    std::map<std::string, std::function<void()>, std::less<>> commands_;
};

// What is told of a command whose method threw: the command's name, whether
// memory ran out (std::bad_alloc) and the exception's text ("" when it is
// no std::exception).
struct CommandFailure {
    std::string_view command;
    bool outOfMemory = false;
    std::string_view what;
};
using CommandFailureHandler = std::function<void(const CommandFailure&)>;
// Sets the handler (the program's says the failure as a message); an empty
// handler restores the default, which writes the failure to the standard
// error stream. A handler that throws is treated like the default.
void setCommandFailureHandler(CommandFailureHandler handler);

// The nearest widget at or above start (start itself, then its parents)
// that is a command target; nullptr when there is none.
CommandTarget* findCommandTarget(QWidget* start);

} // namespace fw
