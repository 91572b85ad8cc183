/*
 * Implements a font chooser that keeps its font as a logical font record (fw::LogFont). The
 * constructor fills the record from a packed text or a style code, and the flag methods narrow
 * which fonts are offered. SHOW runs either the replaceable process-wide chooser or a Qt font
 * dialog and keeps the result. The getters report the result only after a successful SHOW.
 * FONTTOSTRING packs it into the same text the constructor reads, and FONT turns it into a QFont.
 */
#include "ui/dlgfontsel.h"

#include "lib/text.h"
#include "platform/fw/fw_controls.h"
#include "settings/globals.h"

#include <QFontDialog>
#include <QGuiApplication>
#include <QListView>
#include <QStringListModel>
#include <QMessageBox>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

DLGFONTSEL::Chooser& chooser()
{
    // Created on first use and shared by every DLGFONTSEL. An empty chooser means the Qt dialog is
    // used.
    static DLGFONTSEL::Chooser current;
    return current;
}

std::string cutFace(std::string face)
{
    if (face.size() > fw::kLogFontFaceChars) {
        std::size_t n = fw::kLogFontFaceChars;
        // Never cut a UTF-8 sequence in two.
        while (n > 0 && (static_cast<unsigned char>(face[n]) & 0xC0) == 0x80)
            --n;
        face.resize(n);
    }
    return face;
}

// A four-place field of a packed text; a missing one reads as 0.
int field(const std::string& text, std::size_t from)
{
    if (from >= text.size())
        return 0;
    // strtol reads a sign, so "-013" gives -13. Example: "0400-0130000FArial" gives weight 400,
    // height -13, width 0, not italic and face "Arial".
    return static_cast<int>(std::strtol(text.substr(from, 4).c_str(), nullptr, 10));
}

std::string fourPlaces(int value)
{
    char buffer[16];
    // A negative value keeps four places with its sign: -13 becomes "-013", which field() reads
    // back.
    std::snprintf(buffer, sizeof buffer, "%04d", value);
    return buffer;
}

// The font dialog with the size limit: a size outside it is refused with
// a message, and the dialog stays open for another size.
class LimitedFontDialog : public QFontDialog {
public:
    LimitedFontDialog(const QFont& start, QWidget* owner, bool limited)
        : QFontDialog(start, owner), limited_(limited), dpi_(::logicalDpiY(owner))
    {
        if (!limited_)
            return;
        // The size list offers only sizes inside the limit; the dialog fills
        // it anew for every font.
        for (QListView* list : findChildren<QListView*>()) {
            // Only string-list models are filtered, and keepSizesInside changes only lists whose
            // every row is a whole number.
            auto* sizes = qobject_cast<QStringListModel*>(list->model());
            if (!sizes)
                continue;
            // Queued: setStringList itself resets the model and queues the filter again. That
            // second run finds every size inside the limit and changes nothing, so the cycle
            // stops.
            connect(
                sizes, &QAbstractItemModel::modelReset, this, [sizes] { keepSizesInside(*sizes); },
                Qt::QueuedConnection);
            keepSizesInside(*sizes);
        }
    }

    void done(int result) override
    {
        if (result == QDialog::Accepted && limited_) {
            const QFont font = currentFont();
            // A pixel-sized font is converted to points: 16 pixels at 96 dpi is 12 points.
            const double points =
                font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / dpi_;
            // The 0.05 margin lets fractional point sizes from that conversion pass at the limits.
            if (points < DLGFONTSEL::kSizeMin - 0.05 || points > DLGFONTSEL::kSizeMax + 0.05) {
                QMessageBox::warning(this, windowTitle(), QString::fromStdString(sizeMessage()));
                // Not calling the base done() keeps the dialog open.
                return;
            }
        }
        QFontDialog::done(result);
    }

    // A list of sizes (whole numbers) loses the sizes outside the limit;
    // any other list stays as it is.
    static void keepSizesInside(QStringListModel& model)
    {
        const QStringList rows = model.stringList();
        QStringList kept;
        for (const QString& row : rows) {
            bool number = false;
            const int size = row.toInt(&number);
            // A row that is not a number means this is not the size list, so it is left alone.
            if (!number)
                return;
            if (size >= DLGFONTSEL::kSizeMin && size <= DLGFONTSEL::kSizeMax)
                kept << row;
        }
        if (kept.size() != rows.size())
            model.setStringList(kept);
    }

    static std::string sizeMessage()
    {
        const std::string lo = std::to_string(DLGFONTSEL::kSizeMin);
        const std::string hi = std::to_string(DLGFONTSEL::kSizeMax);
        return gcSprache == "ger"
                   ? "Die Größe muss zwischen " + lo + " und " + hi + " Punkt liegen."
                   : "The size must lie between " + lo + " and " + hi + " points.";
    }

private:
    bool limited_;
    int dpi_;
};

std::optional<fw::LogFont> runQtFontDialog(QWidget* owner, const fw::LogFont& start,
                                           std::uint32_t flags)
{
    LimitedFontDialog dialog(fw::toQFont(start), owner, (flags & DLGFONTSEL::CF_LIMITSIZE) != 0);
    QFontDialog::FontDialogOptions options;
    if (flags & DLGFONTSEL::CF_TTONLY)
        options |= QFontDialog::ScalableFonts;
    // Fixed pitch takes precedence; bit 2 of pitchAndFamily, set by VARIABLEPITCHFONTS, asks for
    // proportional fonts only when fixed pitch was not asked for.
    if (flags & DLGFONTSEL::CF_FIXEDPITCHONLY)
        options |= QFontDialog::MonospacedFonts;
    else if (start.pitchAndFamily & 2)
        options |= QFontDialog::ProportionalFonts;
    dialog.setOptions(options | QFontDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QFont chosen = dialog.selectedFont();
    const int dpi = logicalDpiY(owner);
    // Only size, weight, italics and face come from the dialog; the other fields stay as in start.
    fw::LogFont lf = start;
    int px = chosen.pixelSize();
    // Example: 12 points at 96 dpi gives lround(16.0) = 16 pixels.
    if (px <= 0)
        px = static_cast<int>(std::lround(chosen.pointSizeF() * dpi / 72.0));
    if (flags & DLGFONTSEL::CF_LIMITSIZE) {
        // Only rounding can still leave the limits here.
        const int lowest = static_cast<int>(std::lround(DLGFONTSEL::kSizeMin * dpi / 72.0));
        const int highest = static_cast<int>(std::lround(DLGFONTSEL::kSizeMax * dpi / 72.0));
        px = std::clamp(px, lowest, highest);
    }
    // The height is stored negative, in the same form the constructor uses.
    lf.height = -px;
    lf.width = 0;
    lf.weight = chosen.weight();
    lf.italic = chosen.italic();
    lf.faceName = cutFace(chosen.family().toStdString());
    return lf;
}

} // namespace

int logicalDpiY(QWidget* owner)
{
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    // Without a screen, 96 dpi is assumed.
    return screen ? static_cast<int>(std::lround(screen->logicalDotsPerInchY())) : 96;
}

DLGFONTSEL::Chooser DLGFONTSEL::setChooser(Chooser next)
{
    // The previous chooser is returned so that the caller can put it back.
    Chooser previous = std::move(chooser());
    chooser() = std::move(next);
    return previous;
}

DLGFONTSEL::DLGFONTSEL(QWidget* owner, const std::string& fontText, std::optional<int> style)
    : owner_(owner)
{
    // A text of only blanks counts as no font and gives the default face.
    const bool blank = lsx::isBlank(fontText, " ");
    std::string face = blank ? std::string("Times New Roman") : fontText;
    // -MulDiv(10, dpi, 72): 10 points as a character height.
    int height = -static_cast<int>(std::lround(10.0 * logicalDpiY(owner) / 72.0));
    int width = 0;
    int weight = 400;
    bool italic = false;
    // A leading digit marks a packed text from FONTTOSTRING; any other text is taken whole as the
    // face name, with the standard size and weight.
    if (!blank && fontText[0] >= '0' && fontText[0] <= '9') {
        weight = field(fontText, 0);
        height = field(fontText, 4);
        width = field(fontText, 8);
        italic = fontText.size() > 12 && fontText[12] == 'T';
        face = fontText.size() > 13 ? fontText.substr(13) : std::string();
    } else if (style) {
        // 10 is added for italics, then 1 means 300, 2 means 700 and anything else 400. Example:
        // 12 gives bold italic.
        int code = *style;
        if (code >= 10) {
            italic = true;
            code -= 10;
        }
        weight = code == 1 ? 300 : code == 2 ? 700 : 400;
    }
    logFont_.height = height;
    logFont_.width = width;
    logFont_.weight = weight;
    logFont_.italic = italic;
    logFont_.charSet = 1;
    logFont_.faceName = cutFace(face);
}

DLGFONTSEL& DLGFONTSEL::TRUETYPEFONTS()
{
    flags_ |= CF_TTONLY;
    return *this;
}

DLGFONTSEL& DLGFONTSEL::FIXEDPITCHFONTS()
{
    flags_ |= CF_FIXEDPITCHONLY;
    logFont_.pitchAndFamily |= 1;
    return *this;
}

DLGFONTSEL& DLGFONTSEL::VARIABLEPITCHFONTS()
{
    // Bit 2 is the bit runQtFontDialog reads to offer proportional fonts.
    logFont_.pitchAndFamily |= 2;
    return *this;
}

bool DLGFONTSEL::SHOW()
{
    // The chooser, when set, receives the same start font and flags the dialog would.
    const std::optional<fw::LogFont> chosen =
        chooser() ? chooser()(owner_, logFont_, flags_) : runQtFontDialog(owner_, logFont_, flags_);
    // A cancelled SHOW clears ok_ even after an earlier success, so the getters then give 0 or "".
    // logFont_ is left unchanged.
    ok_ = chosen.has_value();
    if (ok_)
        logFont_ = *chosen;
    return ok_;
}

bool DLGFONTSEL::ITALIC() const
{
    return ok_ && logFont_.italic;
}

int DLGFONTSEL::WEIGHT() const
{
    return ok_ ? logFont_.weight : 0;
}

int DLGFONTSEL::HEIGHT() const
{
    return ok_ ? logFont_.height : 0;
}

int DLGFONTSEL::WIDTH() const
{
    return ok_ ? logFont_.width : 0;
}

std::string DLGFONTSEL::FONTNAME() const
{
    return ok_ ? logFont_.faceName : std::string();
}

std::string DLGFONTSEL::FONTTOSTRING() const
{
    if (!ok_)
        return {};
    std::string face = FONTNAME();
    // Trailing blanks are dropped here, but the constructor keeps the face exactly as packed.
    while (!face.empty() && face.back() == ' ')
        face.pop_back();
    return fourPlaces(WEIGHT()) + fourPlaces(HEIGHT()) + fourPlaces(WIDTH()) +
           (ITALIC() ? "T" : "F") + face;
}

std::shared_ptr<QFont> DLGFONTSEL::FONT()
{
    if (!ok_) {
        // Clearing font_ stops a font from an earlier SHOW from outliving a failed one.
        font_.reset();
        return nullptr;
    }
    fw::LogFont lf;
    lf.faceName = FONTNAME();
    lf.height = HEIGHT();
    lf.width = WIDTH();
    lf.weight = 400;
    auto font = std::make_shared<QFont>(fw::toQFont(lf));
    if (ITALIC())
        font->setItalic(true);
    const int weight = WEIGHT();
    // The weight is mapped to three steps: 600 gives Normal, 700 or more gives Bold, and 300 or
    // less gives Light.
    font->setWeight(weight <= 300 ? QFont::Light : weight >= 700 ? QFont::Bold : QFont::Normal);
    font_ = font;
    return font_;
}
