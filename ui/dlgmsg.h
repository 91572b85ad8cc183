// DLGMSG: the program's message service, held in goMsg.
//
// Errors, successes and hints are shown in three notification popups
// (WAITBOX in popup mode: 15-second countdown, 300 pixels of text, a 64 x 64
// picture on the right, 4 seconds of minimum display time). Showing a
// message sets the popup's text (unless the same text is on screen already),
// restarts its countdown, puts it at the top-left corner of the screen with
// the other visible popups stacked below it, and plays the kind's sound
// through TON. Nothing waits for the user.
//
// Texts are UTF-8 and shown as plain text. Captions come from the language
// section "DLGMSG_STRING" (1 error, 2 success, 3 hint) of the language
// current at creation; the message table is reloaded when the language
// changed, the captions stay.
//
// Stacking: each popup's place is found from the real outer heights (window
// frame included) of the popups above it. A window manager reports a
// frame only after the window is on screen, and a popup's text may be laid
// out anew; whenever a visible popup's outer height differs from the one
// the last stacking used, the visible popups are stacked again in the same
// order, so no popup covers another. A popup the user moved stays where it
// is until its height or the next message changes the stack.
//
// Placing: a popup is put in its place by its client area, as far inside
// its frame as the window manager framed the popups last. The toolkit's
// own idea of a popup's frame cannot be trusted for that: when a popup is
// hidden, the window manager takes its frame away and may report that to
// the toolkit, which would then put the client area, not the frame, at the
// place, the title bar above the screen's edge. Only while no popup has
// had a frame yet is a popup placed by the frame the toolkit knows.
//
// Boxes: popups standing when a box of a window opens (a modal dialog, a
// message box or a question owned by it) stay above that window while the
// box is up, the box above them: the window manager is told they belong to
// the window as the box does (setTransientFor), so raising the window with
// its box, as a window manager does on a click into the box, brings them
// along. A popup shown while the box is up joins them. When the last box
// closes they are popups of no window again, and a click into the window
// brings it in front of them as before.
//
// Life: created with new (by the shell, into goMsg); ended with DESTROY,
// which also clears goMsg. A message call may wait for a popup's minimum
// display time and let window events run meanwhile; when DESTROY comes
// during such a wait, the object is deleted once the call has returned, and
// the call touches nothing after it. GUI thread only.
#pragma once

#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>
#include <string>
#include <vector>

class WAITBOX;

class DLGMSG {
public:
    static constexpr int kCountdown = 15;    // seconds
    static constexpr int kTextWidth = 300;   // pixels
    static constexpr int kMinimumTime = 4;   // seconds
    static constexpr int kScreenMargin = 10; // x and first y of the stack

    DLGMSG();
    DLGMSG(const DLGMSG&) = delete;
    DLGMSG& operator=(const DLGMSG&) = delete;

    // The three message calls return nothing: the service may have been
    // ended while the call waited. force false: the error is dropped while
    // an error has been reported (STATUSFEHLER).
    void MELDUNGFEHLER(const std::string& text, const std::string& sound = "SystemHand",
                       bool force = true);
    void MELDUNGERFOLG(const std::string& text, const std::string& sound = "SystemAsterisk");
    void MELDUNGHINWEIS(const std::string& text, const std::string& sound = "SystemExclamation");
    DLGMSG& HIDEFEHLER();
    DLGMSG& HIDEERFOLG();
    DLGMSG& HIDEHINWEIS();
    // Sets lFehlerGemeldet when given; returns it.
    bool STATUSFEHLER();
    bool STATUSFEHLER(bool status);
    // The text last put into the error popup ("xxx" before any).
    const std::string& GETFEHLER() const { return cLetzterFehler; }
    DLGMSG& SPRACHE();
    // Ends the service (see the file comment); clears goMsg.
    void DESTROY();

    // Read access for the shell and for tests.
    const std::vector<std::string>& texts() const { return aTexte; }
    const std::string& textLanguage() const { return cTextSprache; }
    WAITBOX* errorPopup() const { return oBoxFehler; }
    WAITBOX* successPopup() const { return oBoxErfolg; }
    WAITBOX* hintPopup() const { return oBoxHinweis; }
    // Stacks the visible popups again when an outer height changed since
    // the last stacking (what a change of a popup's geometry triggers).
    void restackIfHeightsChanged();
    // A modal window was shown (`shown`) or hidden (null): the popups
    // belong to the owner of the box now on top, or to no window.
    void boxChanged(QWidget* shown);
    // The window the popups belong to while its box is up; null when none.
    QWidget* boxOwner() const { return boxOwner_; }

private:
    ~DLGMSG();
    enum class Kind { Error, Success, Hint };
    void show(Kind kind, const std::string& text, const std::string& sound);
    void endCall();
    // Places the popups of the order that are visible (the first always)
    // from y 10 downwards, each below the outer height of the one before.
    void stack(const std::array<WAITBOX*, 3>& order, bool showFirst);
    int outerHeight(WAITBOX* box) const;
    // Puts the popup's frame at `origin` (see "Placing" above).
    void place(WAITBOX* box, QPoint origin);
    // Where a framed popup's client area lies inside its frame: seen on a
    // visible popup now, else as seen last; none before any frame.
    std::optional<QPoint> clientOffset();

    std::vector<std::string> aTexte;
    bool lFehlerGemeldet = false;
    std::string cTextSprache;
    std::string cLetzterFehler = "xxx";
    std::string cLetzterErfolg = "xxx";
    std::string cLetzterHinweis = "xxx";
    WAITBOX* oBoxFehler = nullptr;
    WAITBOX* oBoxErfolg = nullptr;
    WAITBOX* oBoxHinweis = nullptr;
    std::array<WAITBOX*, 3> order_{};     // the last stacking order
    std::array<int, 3> stackedHeights_{}; // outer heights it used, in that order
    std::optional<QPoint> clientOffset_;  // see clientOffset()
    QObject* watcher_ = nullptr;          // reports geometry changes of the popups
    QObject* boxWatcher_ = nullptr;       // reports modal windows shown and hidden
    QPointer<QWidget> boxOwner_;          // see boxOwner()
    int calls_ = 0;                       // message calls on the stack
    bool destroyed_ = false;
};
