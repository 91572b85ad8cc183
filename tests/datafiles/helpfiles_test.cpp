// Checks the two help files in ProgData/: the help window opens them at a
// topic anchor, at the contents and at the index, and shows them without any
// network or file access of its own, so every topic the program asks for
// must exist, every link inside a file must lead somewhere, and nothing may
// be loaded from outside the file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kProgData = LSX_PROGDATA_DIR;

// German help and help for every other language.
const std::vector<std::string> kHelpFiles = {"lattisculpt_d.html", "lattisculpt_e.html"};

// Anchors the program opens: the contents and the index pages, then the
// keyword of every help command and help button.
const std::vector<std::string> kTopics = {"contents",
                                          "index",
                                          "a_ntv2erzeugen",
                                          "a_modelle",
                                          "a_kartendienst",
                                          "a_formate",
                                          "a_begrenzungen",
                                          "a_qualitaet",
                                          "a_protokoll",
                                          "a_spracheauswahl",
                                          "a_editoreinstellung",
                                          "a_farbeinstellung"};

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

std::set<std::string> matches(const std::string& text, const std::regex& re)
{
    std::set<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it)
        found.insert((*it)[1].str());
    return found;
}

std::set<std::string> anchors(const std::string& html)
{
    return matches(html, std::regex(R"re(<a\s+name="([^"]+)")re", std::regex::icase));
}

TEST(HelpFiles, OfferEveryTopicTheProgramOpens)
{
    for (const auto& name : kHelpFiles) {
        SCOPED_TRACE(name);
        const std::string html = readFile(kProgData / name);
        ASSERT_FALSE(html.empty());
        const auto names = anchors(html);
        for (const auto& topic : kTopics)
            EXPECT_TRUE(names.count(topic)) << topic;
    }
}

TEST(HelpFiles, InternalLinksLeadToAnchors)
{
    for (const auto& name : kHelpFiles) {
        SCOPED_TRACE(name);
        const std::string html = readFile(kProgData / name);
        const auto names = anchors(html);
        for (const auto& target : matches(html, std::regex(R"re(href="#([^"]*)")re")))
            EXPECT_TRUE(names.count(target)) << "#" << target;
    }
}

// The help window must not fetch anything: no scripts, no embedded or linked
// resources, no links out of the file.
TEST(HelpFiles, AreSelfContained)
{
    const std::vector<std::pair<std::string, std::regex>> forbidden = {
        {"script", std::regex("<script", std::regex::icase)},
        {"embedded resource", std::regex(R"(\ssrc\s*=)", std::regex::icase)},
        {"linked resource", std::regex("<link", std::regex::icase)},
        {"style sheet import", std::regex(R"(@import|url\s*\()", std::regex::icase)},
        {"link out of the file", std::regex(R"re(href\s*=\s*"[^#])re", std::regex::icase)},
    };
    for (const auto& name : kHelpFiles) {
        SCOPED_TRACE(name);
        const std::string html = readFile(kProgData / name);
        for (const auto& [what, re] : forbidden)
            EXPECT_FALSE(std::regex_search(html, re)) << what;
    }
}

TEST(HelpFiles, BothLanguagesHaveTheSameAnchors)
{
    EXPECT_EQ(anchors(readFile(kProgData / kHelpFiles[0])),
              anchors(readFile(kProgData / kHelpFiles[1])));
}

} // namespace
