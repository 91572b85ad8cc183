// GETMSGSTRING: the captions of the standard message-box buttons in the
// user's language, as the windowing toolkit itself labels them, without the
// mnemonic marker "&".
//
// Button identifiers: 1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes,
// 7 No, 9 Help; every other number (8 among them) gives "". The captions are
// Qt's own standard-button texts under Qt's translation for the user's
// locale (qtbase_<language>.qm from Qt's translations folder). They are read
// once, on the first call, into the gcMsg* variables; a No caption that
// comes back empty is read again on the next call. GUI thread only.
#pragma once

#include <string>

class QLocale;

extern std::string gcMsgOk;
extern std::string gcMsgCancel;
extern std::string gcMsgAbort;
extern std::string gcMsgRetry;
extern std::string gcMsgIgnore;
extern std::string gcMsgYes;
extern std::string gcMsgNo;
extern std::string gcMsgHelp;

std::string GETMSGSTRING(int id);

// Installs Qt's translation for the locale into the application (replacing
// the one this function installed before); false when Qt has none for it
// (the captions are then Qt's English ones). GETMSGSTRING installs the
// system locale's on its first read unless this ran before. Clears the read
// captions.
bool installQtTranslation(const QLocale& locale);
