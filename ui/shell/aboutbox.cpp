/*
 * Builds the about box and fills it. Large labels show the program name and version, and a
 * read-only text lists folders, library and system versions, memory figures and part of the
 * disclaimer. Buttons open the maker's web page or a mail to the maker. Every control goes into
 * controls_ in creation order before SPRACHE runs, because the language texts are matched to
 * controls by that order. The program name and version are set after SPRACHE, so they replace any
 * caption the language file gives those labels.
 */
#include "ui/shell/aboutbox.h"

#include "appkit/resources.h"
#include "appkit/winfunc.h"
#include "graphics/context/graphics.h"
#include "lib/faststring.h"
#include "lib/filedir.h"
#include "lib/numbers.h"
#include "lib/text.h"
#include "platform/terrakit/terrakit.h"
#include "settings/globals.h"
#include "ui/maker.h"
#include "ui/uimessages.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSysInfo>

#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;

DLGURHEBER::DLGURHEBER(QWidget* owner, UiServices& services)
    : ShellDialog(owner, services, "DLGURHEBER", 202, 275)
{
    // Makes a centred bold label at the given point size. It is registered in controls_ like the
    // base class's own controls, so SPRACHE and control() find it by name.
    auto big = [this](const char* name, const char* caption, QRect rect, int points) {
        auto* l = new QLabel(QString::fromUtf8(caption), this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(rect);
        l->setAlignment(Qt::AlignCenter);
        l->setFont(arial(points, true));
        controls_.push_back(l);
        return l;
    };
    big("TEXT1", "PROGRAMM", units(2, 4, 198, 24), 24);
    big("TEXT2", "Version", units(2, 28, 198, 14), 12);
    auto* info = new QPlainTextEdit(this);
    info->setObjectName(QStringLiteral("MULTILINEEDIT"));
    info->setGeometry(units(2, 44, 198, 124));
    info->setReadOnly(true);
    info->setFont(arial(8, false));
    info->setLineWrapMode(QPlainTextEdit::NoWrap);
    controls_.push_back(info);
    auto* group = new QLabel(QStringLiteral("Urheber"), this);
    group->setObjectName(QStringLiteral("GROUPBOX1"));
    group->setGeometry(units(2, 170, 198, 10));
    group->setFont(arial(8, true));
    controls_.push_back(group);
    auto* address = new QLabel(QStringLiteral("Anschrift"), this);
    address->setObjectName(QStringLiteral("TEXT5"));
    address->setGeometry(units(8, 181, 150, 48));
    address->setFont(arial(8, true));
    address->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    controls_.push_back(address);
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("FIXEDICON1"));
    icon->setGeometry(units(166, 184, 24, 24));
    icon->setPixmap(ICOAPP_VO().pixmap(32, 32));
    controls_.push_back(icon);
    big("TEXT4", "Hinweis", units(2, 232, 198, 12), 8);
    // The default caption: the maker's web address, when there is one.
    std::string site = maker::webRoot();
    for (const char* scheme : {"https://", "http://"})
        if (site.rfind(scheme, 0) == 0)
            site.erase(0, std::string(scheme).size());
    if (!site.empty() && site.back() == '/')
        site.pop_back();
    auto* web =
        button("URHEBERINTERNET", site.empty() ? "Homepage" : site.c_str(), units(4, 254, 64, 15));
    web->setFont(arial(8, true, true));
    auto* mail = button("URHEBEREMAIL", "Email", units(72, 254, 60, 15));
    mail->setFont(arial(8, true, true));
    // Return closes the box.
    button("URHEBEROK", "Weiter", units(136, 254, 62, 15))->setDefault(true);
    buttonsFocusOnClick();
    registerCommand("URHEBEROK", [this] { URHEBEROK(); });
    registerCommand("URHEBERINTERNET", [this] { URHEBERINTERNET(); });
    registerCommand("URHEBEREMAIL", [this] { URHEBEREMAIL(); });

    FENZENTRIEREN(this);
    SPRACHE();
    // These texts are set after SPRACHE, so the language file cannot replace them. The version
    // label is empty when the language text is missing or is a single dash.
    static_cast<QLabel*>(control("TEXT1"))->setText(q(gcProgramm));
    static_cast<QLabel*>(control("TEXT2"))->setText(q(text(kMsgVersionLabel) + " " + gcVersion));
    info->setPlainText(q(information()));
    control("URHEBEROK")->setFocus();
}

std::string DLGURHEBER::information() const
{
    // Each entry is the label, a colon and CRLF, then the value after a tab and CRLF. The same
    // CRLF is what the disclaimer is split on below.
    const std::string nl = "\r\n";
    std::string out;
    const auto line = [&](const std::string& label, const std::string& value) {
        out += label + ":" + nl + "\t" + value + nl;
    };
    std::error_code ec;
    // Because ec is passed, a failing current_path gives an empty path instead of throwing, and
    // the line shows no value.
    line(text(kMsgWorkingFolder), fs::current_path(ec).string());
    line(text(kMsgDataFolder), gcPfadDaten);
    line(text(kMsgUserDataFolder), gcPfadDaten + "UserData/");
    std::string version;
    terrakit::getdllversion(version);
    line(lsx::replaceAll(text(kMsgLibraryVersion), "#", "Terrakit"), version);
    // A one-digit number gets a leading zero, so 6 is shown as Qt06. Longer numbers stay as they
    // are.
    std::string qt = std::to_string(GETVOVERSION());
    if (qt.size() < 2)
        qt.insert(0, 2 - qt.size(), '0');
    line(lsx::replaceAll(text(kMsgLibraryVersion), "#", "Plotweave"),
         lsx::fixedText(GETGRAPHICSVERSION(), 2) + " Qt" + qt);
    line(text(kMsgOperatingSystem), QSysInfo::prettyProductName().toStdString() + " (" +
                                        QSysInfo::kernelType().toStdString() + " " +
                                        QSysInfo::kernelVersion().toStdString() + ")");
    // Rounds to whole kilobytes. For example, 2048000 bytes / 1024 = 2000 KB, and 1535 bytes gives
    // 1.499, which rounds to 1 KB.
    const auto kb = [](double bytes) {
        return std::to_string(static_cast<long long>(std::llround(bytes / 1024.0))) + " KB";
    };
    line(text(kMsgTotalMemory), kb(MEMORYEX(0)));
    line(text(kMsgAvailableMemory), kb(MEMORYEX(1)));
    line(text(kMsgMemoryLoad),
         std::to_string(static_cast<long long>(std::llround(MEMORYEX(100)))) + "%");
    out += nl;

    std::string disclaimer;
    terrakit::getdisclaimer(disclaimer);
    // The disclaimer's first line is dropped and its second line is kept as given. The rest has
    // Terrakit replaced and is rewrapped by FASTMAKELINES with 50; at + 2 steps over the CRLF.
    // With only one line break, everything after the first line is appended unchanged. With no
    // line break, none of the disclaimer appears.
    std::size_t at = disclaimer.find(nl);
    if (at != std::string::npos) {
        disclaimer.erase(0, at + 2);
        at = disclaimer.find(nl);
        if (at != std::string::npos) {
            out += disclaimer.substr(0, at + 2);
            std::string rest =
                lsx::replaceAll(disclaimer.substr(at + 2), "Terrakit", "Lattisculpt");
            out += FASTMAKELINES(rest, 50);
        } else {
            out += disclaimer;
        }
    }
    return out;
}

std::string DLGURHEBER::homePage(const std::string& language)
{
    // Only the code ger picks the German page; any other code, the empty one included, gets the
    // English page.
    return maker::page(language == "ger" ? "home.de.htm" : "home.en.htm");
}

std::string DLGURHEBER::mailAddress()
{
    return maker::mailAddress();
}

void DLGURHEBER::URHEBERINTERNET()
{
    maker::open(services_, homePage(gcSprache), maker::kWebKey);
}

void DLGURHEBER::URHEBEREMAIL()
{
    const std::string address = mailAddress();
    // An empty address stays empty instead of becoming a bare mailto:. It still goes to
    // maker::open with the mail key.
    maker::open(services_, address.empty() ? address : "mailto:" + address, maker::kMailKey);
}
