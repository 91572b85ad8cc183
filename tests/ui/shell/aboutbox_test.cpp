// The about box and the maker's pages.
#include "tests/ui/shell/shellhelpers.h"

#include "ui/maker.h"

#include <QLabel>
#include <QPushButton>

namespace {

using shelltest::ShellTest;

TEST_F(ShellTest, AboutBoxShowsVersionFoldersAndPages)
{
    makeShell(false);
    DLGURHEBER dialog(shell.get(), services);
    EXPECT_EQ(static_cast<QLabel*>(dialog.control("TEXT1"))->text().toStdString(), gcProgramm);
    EXPECT_EQ(static_cast<QLabel*>(dialog.control("TEXT2"))->text().toStdString(),
              dialog.text(2) + " " + gcVersion);
    const std::string info = dialog.information();
    EXPECT_NE(info.find(dialog.text(15) + ":\r\n\t" + gcPfadDaten + "\r\n"), std::string::npos);
    EXPECT_NE(info.find(" KB\r\n"), std::string::npos);
    configureMaker();
    dialog.URHEBERINTERNET();
    EXPECT_TRUE(services.has("url:https://maker.invalid/lattisculpt/home.en.htm"));
    EXPECT_EQ(DLGURHEBER::homePage("ger"), "https://maker.invalid/lattisculpt/home.de.htm");
    dialog.URHEBEREMAIL();
    EXPECT_TRUE(services.has("url:mailto:info@maker.invalid"));
}

// Without a configured address no page opens: a message names the key and
// the file to fill in. Values that are no web or mail address count as
// missing.
TEST_F(ShellTest, MakerPagesWithoutAnAddressSaySoInsteadOfOpeningADeadLink)
{
    makeShell();
    DLGURHEBER about(shell.get(), services);
    // The file's path follows, broken after a "/" into lines that fit the
    // popup.
    const std::string where = ini();
    const auto noUrlButError = [&](const char* key) {
        EXPECT_TRUE(services.of("url").empty());
        const auto errors = services.of("error");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(std::string("\"") + key + "=\""), std::string::npos) << errors[0];
        std::string rest = errors[0].substr(errors[0].find(":<LF>") + 5);
        std::string joined;
        int breaks = 0;
        for (std::size_t at; (at = rest.find("<LF>")) != std::string::npos; ++breaks) {
            EXPECT_EQ(rest[at - 1], '/') << errors[0];
            joined += rest.substr(0, at);
            rest.erase(0, at + 4);
        }
        EXPECT_EQ(joined + rest, where) << errors[0];
        EXPECT_GT(breaks, 0) << "a long path is broken into lines";
    };
    const std::vector<std::pair<std::string, std::string>> settings = {
        {"", ""}, // nothing configured
        {"file:///usr/bin/xterm", "a@b?subject=x"},
        {"javascript:alert(1)", "no address"},
        {"https:///path-only", "@maker.invalid"},
    };
    for (const auto& [web, mail] : settings) {
        SCOPED_TRACE(web + " / " + mail);
        configureMaker(web, mail, web);
        for (const char* method : {"WWWONLINEINFO", "WWWFAQ", "WWWHISTORIE"}) {
            services.calls.clear();
            actionOf(method)->trigger();
            noUrlButError("Web");
        }
        services.calls.clear();
        actionOf("WWWREFERENZ2")->trigger();
        noUrlButError("Paper");
        services.calls.clear();
        about.URHEBERINTERNET();
        noUrlButError("Web");
        services.calls.clear();
        about.URHEBEREMAIL();
        noUrlButError("Mail");
        calc.calls.clear();
        data->invokeCommand("BUTONLINEINFO");
        EXPECT_TRUE(calc.of("url").empty());
        EXPECT_EQ(calc.of("error").size(), 1u);
    }
    // German message in German.
    gcSprache = "ger";
    configureMaker("", "", "");
    services.calls.clear();
    shell->WWWONLINEINFO();
    ASSERT_EQ(services.of("error").size(), 1u);
    EXPECT_NE(services.of("error")[0].find("Adresse"), std::string::npos);
}

// Addresses that could open another page than the one they seem to name
// are refused, and the message names the key to correct: a user part (also
// as a look-alike host), Unicode control and format characters, a value
// longer than the longest address (it was cut to a different address).
TEST_F(ShellTest, MakerAddressesThatMayOpenAnotherPageAreRefused)
{
    makeShell();
    DLGURHEBER about(shell.get(), services);
    const std::string site = "https://maker.invalid/";
    const std::string mail = "info@maker.invalid";
    const struct {
        std::string web;  // also the paper's address
        std::string mail; // refused too, where not empty
    } cases[] = {
        {"http://user:secret@example.org/", ""},
        {"http://www.example.org@evil.example/", ""},
        {site + "\u202Etxt.exe", mail + "\u202E"},                    // right-to-left override
        {"https://maker\u200B.invalid/", "info\u200B@maker.invalid"}, // zero-width space
        {site + "a\xC2\x85" + "b", "info\xC2\x85" + std::string("@maker.invalid")}, // NEL
        {site + std::string(maker::kMaxAddressBytes + 1 - site.size(), 'a'),
         std::string(maker::kMaxAddressBytes + 1 - 13, 'a') + "@maker.invalid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.web.substr(0, 60));
        configureMaker(c.web, c.mail.empty() ? mail : c.mail, c.web);
        services.calls.clear();
        actionOf("WWWONLINEINFO")->trigger();
        actionOf("WWWREFERENZ2")->trigger();
        about.URHEBEREMAIL();
        std::vector<std::string> expected = {maker::refused("Web"), maker::refused("Paper")};
        if (!c.mail.empty())
            expected.push_back(maker::refused("Mail"));
        EXPECT_EQ(services.of("error"), expected);
        EXPECT_EQ(services.of("url").size(), c.mail.empty() ? 1u : 0u);
    }
    EXPECT_NE(maker::refused("Web").find("\"Web=\""), std::string::npos);

    // The longest address is taken whole; a user name in the path is none.
    const std::string longest = site + std::string(maker::kMaxAddressBytes - site.size() - 1, 'a');
    configureMaker(longest + "/", mail, site + "papers/a@b.pdf");
    services.calls.clear();
    actionOf("WWWONLINEINFO")->trigger();
    actionOf("WWWREFERENZ2")->trigger();
    EXPECT_TRUE(services.of("error").empty());
    EXPECT_EQ(services.of("url"),
              (std::vector<std::string>{longest + "/lattisculpt_e.html", site + "papers/a@b.pdf"}));
}

// The maker is named alike everywhere: the greeting's company line, the
// settings file, the about box in both languages, the KML files.
TEST_F(ShellTest, MakerIsNamedAlikeEverywhere)
{
    const std::string name = maker::kName;
    EXPECT_NE(std::string(maker::kCompanyLine).find(name), std::string::npos);
    makeShell(false);
    for (const char* language : {"eng", "ger"}) {
        gcSprache = language;
        DLGURHEBER about(shell.get(), services);
        const std::string address =
            static_cast<QLabel*>(about.control("TEXT5"))->text().toStdString();
        EXPECT_EQ(address.rfind(name, 0), 0u) << address;
        for (QWidget* w : about.findChildren<QWidget*>()) {
            QString shown;
            if (auto* l = qobject_cast<QLabel*>(w))
                shown = l->text();
            else if (auto* b = qobject_cast<QPushButton*>(w))
                shown = b->text();
            EXPECT_FALSE(shown.contains("example", Qt::CaseInsensitive)) << shown.toStdString();
        }
    }
}

} // namespace
