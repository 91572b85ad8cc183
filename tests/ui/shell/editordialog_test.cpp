// The editor dialog's search buttons: where the file dialog opens.
#include "tests/ui/shell/shellhelpers.h"

#include <QLineEdit>

namespace {

using shelltest::ShellFixture;

class EditorDialogTest : public ShellFixture {};

// The editor's search starts in the folder of the program named, with one
// slash between folder and name (also in the root folder), or in the data
// folder for a bare name.
TEST_F(EditorDialogTest, ProgramSearchStartsInTheProgramsFolder)
{
    makeShell(false);
    const struct {
        const char* typed;
        std::string shown; // the name the file dialog opens with
    } cases[] = {{"/vi", "/vi"},
                 {"/usr/bin/vi", "/usr/bin/vi"},
                 {"vi", gcPfadDaten + "vi"},
                 {"", gcPfadDaten + "*"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        DLGEDITOR dialog(shell.get(), services);
        static_cast<QLineEdit*>(dialog.control("EDITTEXT"))->setText(c.typed);
        services.calls.clear();
        dialog.BUTSUCHTEXTED();
        ASSERT_EQ(services.of("file").size(), 1u);
        const auto& call = services.calls.back();
        ASSERT_EQ(call.kind, "file");
        EXPECT_EQ(call.args, std::vector<std::string>{c.shown});
    }
}

} // namespace
