// Pictures of the shell window: asked for, saved as BMP or GIF under the
// name gcProgramm + "_" + version without dots + extension in a folder the
// user chooses.
#pragma once

#include "ui/uiservices.h"
#include "ui/uimessages.h"

#include <string>
#include <vector>

class QWidget;

class ShellPictures {
public:
    // The services and the shell's message table must outlive the part.
    ShellPictures(UiServices& services, const std::vector<std::string>& texts);

    // The chosen folder (letter case kept, made absolute) with a trailing
    // "/"; "" when cancelled. owner owns the dialog.
    std::string chooseFolder(QWidget* owner);
    // The picture's file name in a folder (ending in "/"):
    // gcProgramm_<version without dots>.ext
    static std::string pictureName(const std::string& folder, const std::string& extension);
    // Asks, lets the user choose the folder, raises `content` and saves a
    // picture of `window` (".bmp" or ".gif"); a file that cannot be written
    // is reported with the system's reason. True when the picture was
    // written.
    bool save(QWidget& window, QWidget& content, const std::string& extension);

private:
    std::string msg(ShellMessage n) const;

    UiServices& services_;
    const std::vector<std::string>& texts_;
};
