/*
 * Reads the captions of the eight standard buttons from throwaway QDialogButtonBox objects, so
 * they follow whichever Qt translator is installed. installQtTranslation swaps the single
 * translator this file owns and empties gcMsgNo. GETMSGSTRING treats an empty gcMsgNo as "not
 * read", so the next lookup rereads all eight captions.
 */
#include "ui/msgstring.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLibraryInfo>
#include <QLocale>
#include <QPushButton>
#include <QTranslator>

#include <memory>

std::string gcMsgOk;
std::string gcMsgCancel;
std::string gcMsgAbort;
std::string gcMsgRetry;
std::string gcMsgIgnore;
std::string gcMsgYes;
std::string gcMsgNo;
std::string gcMsgHelp;

namespace {

std::unique_ptr<QTranslator>& installed()
{
    // A static owner keeps the translator alive while it is installed, because the application
    // holds only a pointer to it.
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

// This is set even when the load fails, so a failed choice is not replaced by the system locale
// later.
bool translationChosen = false;

std::string buttonText(QDialogButtonBox::StandardButton which)
{
    QDialogButtonBox box(which);
    QString text = box.button(which)->text();
    // Removes the mnemonic marker, so "&Yes" becomes "Yes".
    text.remove(QLatin1Char('&'));
    return text.toStdString();
}

void readCaptions()
{
    if (!translationChosen)
        installQtTranslation(QLocale::system());
    gcMsgOk = buttonText(QDialogButtonBox::Ok);
    gcMsgCancel = buttonText(QDialogButtonBox::Cancel);
    gcMsgAbort = buttonText(QDialogButtonBox::Abort);
    gcMsgRetry = buttonText(QDialogButtonBox::Retry);
    gcMsgIgnore = buttonText(QDialogButtonBox::Ignore);
    gcMsgYes = buttonText(QDialogButtonBox::Yes);
    gcMsgNo = buttonText(QDialogButtonBox::No);
    gcMsgHelp = buttonText(QDialogButtonBox::Help);
}

} // namespace

bool installQtTranslation(const QLocale& locale)
{
    translationChosen = true;
    // Clearing comes before the load, so a failed load also forces a reread; the captions then
    // come without the removed translator.
    gcMsgNo.clear(); // read again with the new translation
    if (installed()) {
        QCoreApplication::removeTranslator(installed().get());
        installed().reset();
    }
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    installed() = std::move(translator);
    return true;
}

std::string GETMSGSTRING(int id)
{
    if (gcMsgNo.empty())
        readCaptions();
    switch (id) {
    case 1: return gcMsgOk;
    case 2: return gcMsgCancel;
    case 3: return gcMsgAbort;
    case 4: return gcMsgRetry;
    case 5: return gcMsgIgnore;
    case 6: return gcMsgYes;
    case 7: return gcMsgNo;
    case 9: return gcMsgHelp;
    // Unknown ids, 8 among them, give "" but still trigger the first read.
    default: return {};
    }
}
