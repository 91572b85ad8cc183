// OPENSAVEDIALOG: the program's one file dialog, for opening and saving.
//
// Construction sets the flags OFN_ENABLESIZING | OFN_EXPLORER |
// OFN_PATHMUSTEXIST and, for opening, OFN_FILEMUSTEXIST, for saving
// OFN_HIDEREADONLY. SHOW adds OFN_ENABLEHOOK (kept so the flags read back
// as callers expect) and runs the dialog modally:
//  - OFN_FILEMUSTEXIST: only an existing file is accepted;
//  - OFN_PATHMUSTEXIST: a name to save in a folder that does not exist is
//    refused in the dialog, with a message that names the folder;
//  - OFN_OVERWRITEPROMPT: choosing an existing file to save asks first;
//  - OFN_ALLOWMULTISELECT: several files may be chosen. fileNames() lists
//    every chosen name in the dialog's order; FILENAME is the name when one
//    file was chosen and "" when several were (the choice is the list);
//  - OFN_SHOWHELP: a help button, which calls HELP.
// The initial file name moves the dialog to its folder; the name itself
// stands in the name field unless it is a pattern ("*.vlx"), which the
// filters already show. A name typed without a suffix gets the default
// suffix: the one given with DEFEXT, else the selected filter's when that
// filter is a single "*.ext" pattern.
// The chosen path is returned exactly as chosen (letter case kept). A name
// longer than 4095 bytes does not fit the name buffer and counts as a
// failure. A cancelled or failed dialog gives false, FILENAME "" and no
// fileNames(); a successful one without OFN_ALLOWMULTISELECT lists its one
// name in fileNames() as well.
// The filter the user last selected is FILTERINDEX afterwards.
#pragma once

#include "platform/fw/fw_dialogs.h"

#include <optional>
#include <string>

class OPENSAVEDIALOG : public fw::StandardFileDialog {
public:
    static constexpr std::uint32_t OFN_OVERWRITEPROMPT = 0x2;
    static constexpr std::uint32_t OFN_HIDEREADONLY = 0x4;
    static constexpr std::uint32_t OFN_SHOWHELP = 0x10;
    static constexpr std::uint32_t OFN_ENABLEHOOK = 0x20;
    static constexpr std::uint32_t OFN_ALLOWMULTISELECT = 0x200;
    static constexpr std::uint32_t OFN_PATHMUSTEXIST = 0x800;
    static constexpr std::uint32_t OFN_FILEMUSTEXIST = 0x1000;
    static constexpr std::uint32_t OFN_EXPLORER = 0x80000;
    static constexpr std::uint32_t OFN_ENABLESIZING = 0x800000;
    static constexpr std::size_t kNameBuffer = 4096; // bytes, with the closing zero

    // open: nullopt or true opens, false saves.
    OPENSAVEDIALOG(QWidget* owner, const std::string& fileSpec, std::optional<bool> open = {});

    bool SHOW();

    // The help button's topic (a keyword of the program's help); the
    // contents when none is given.
    void setHelpTopic(const std::string& keyword) { helpTopic_ = keyword; }
    // Shows the program's help at the dialog's topic.
    void HELP();

    void accept() override;

private:
    void chooseDefaultSuffix(const QString& filter);

    bool open_;
    std::string helpTopic_;
};
