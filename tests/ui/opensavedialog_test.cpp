// The file dialog's answer when several files may be chosen.
#include "tests/lib/tempfolder.h"
#include "tests/ui/modalscript.h"
#include "ui/opensavedialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using uitest::cancelDialog;
using uitest::ModalScript;
using uitest::typeAndAccept;

// Typed into the name field: one name, or several each in quotes (the
// dialog's own way of choosing several files by keyboard). The dialog's order
// is the order chosen, not the folder's.
TEST(OpenSaveDialog, MultipleSelectionReturnsEveryChosenFullName)
{
    TempFolder folder;
    for (const char* name : {"a.txt", "b two.txt", "c.txt"})
        folder.write(name, "x");
    const struct {
        const char* typed;
        bool multi;
        std::string fileName;
        std::vector<std::string> fileNames;
    } cases[] = {
        {"\"c.txt\" \"b two.txt\"", true, "", {folder / "c.txt", folder / "b two.txt"}},
        {"b two.txt", true, folder / "b two.txt", {folder / "b two.txt"}},
        {"\"a.txt\"", true, folder / "a.txt", {folder / "a.txt"}},
        {"c.txt", false, folder / "c.txt", {folder / "c.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        OPENSAVEDIALOG dialog(nullptr, folder / "*.txt", true);
        dialog.SETSTYLE(OPENSAVEDIALOG::OFN_ALLOWMULTISELECT, c.multi);
        ModalScript script({typeAndAccept(QString::fromStdString(c.typed))});
        ASSERT_TRUE(dialog.SHOW());
        EXPECT_EQ(dialog.FILENAME(), c.fileName);
        EXPECT_EQ(dialog.fileNames(), c.fileNames);
    }
}

TEST(OpenSaveDialog, CancelledMultipleSelectionReturnsNoName)
{
    TempFolder folder;
    folder.write("a.txt", "x");
    OPENSAVEDIALOG dialog(nullptr, folder / "a.txt", true);
    dialog.SETSTYLE(OPENSAVEDIALOG::OFN_ALLOWMULTISELECT, true);
    ModalScript script({cancelDialog()});
    EXPECT_FALSE(dialog.SHOW());
    EXPECT_EQ(dialog.FILENAME(), "");
    EXPECT_TRUE(dialog.fileNames().empty());
}

} // namespace
