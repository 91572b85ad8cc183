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
// Life: created with new (by the shell, into goMsg); ended with DESTROY,
// which also clears goMsg. A message call may wait for a popup's minimum
// display time and let window events run meanwhile; when DESTROY comes
// during such a wait, the object is deleted once the call has returned, and
// the call touches nothing after it. GUI thread only.
#pragma once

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

private:
    ~DLGMSG();
    enum class Kind { Error, Success, Hint };
    void show(Kind kind, const std::string& text, const std::string& sound);
    void endCall();

    std::vector<std::string> aTexte;
    bool lFehlerGemeldet = false;
    std::string cTextSprache;
    std::string cLetzterFehler = "xxx";
    std::string cLetzterErfolg = "xxx";
    std::string cLetzterHinweis = "xxx";
    WAITBOX* oBoxFehler = nullptr;
    WAITBOX* oBoxErfolg = nullptr;
    WAITBOX* oBoxHinweis = nullptr;
    int calls_ = 0; // message calls on the stack
    bool destroyed_ = false;
};
