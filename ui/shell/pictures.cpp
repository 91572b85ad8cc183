#include "ui/shell/pictures.h"

#include "graphics/pictures/windowpicture.h"
#include "lib/filedir.h"
#include "lib/text.h"
#include "settings/globals.h"
#include "ui/shell/shelltexts.h"

#include <QWidget>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

ShellPictures::ShellPictures(UiServices& services, const std::vector<std::string>& texts)
    : services_(services), texts_(texts)
{}

std::string ShellPictures::msg(ShellMessage n) const
{
    return shellMessage(texts_, n);
}

std::string ShellPictures::chooseFolder(QWidget* owner)
{
    const std::string start = fs::path(protocolFolder()).parent_path().string();
    const std::string folder = services_.chooseFolder(
        owner, gcProgramm + " -- " + msg(ShellMessage::PictureFolder), start);
    if (folder.empty())
        return {};
    std::error_code ec;
    const fs::path full = fs::absolute(folder, ec);
    return lsx::withSlash(ec ? folder : full.string());
}

std::string ShellPictures::pictureName(const std::string& folder, const std::string& extension)
{
    std::string version = gcVersion;
    version.erase(std::remove(version.begin(), version.end(), '.'), version.end());
    return folder + gcProgramm + "_" + version + extension;
}

bool ShellPictures::save(QWidget& window, QWidget& content, const std::string& extension)
{
    const std::string question = lsx::replaceAll(msg(ShellMessage::PictureQuestion), "#",
                                                 "\"" + gcProgramm + " " + gcVersion + "\"");
    if (!services_.askYesNo(&window, gcProgramm, question))
        return false;
    const std::string folder = chooseFolder(&window);
    if (folder.empty())
        return false;
    content.raise();
    services_.runPendingEvents();
    const std::string file = pictureName(folder, extension);
    const bool written =
        extension == ".gif" ? SAVEWIN2GIF(window, file, true) : SAVEWIN2BMP(window, file, true);
    if (!written)
        services_.error(file + ": " + msg(ShellMessage::PictureNotWritten));
    return written;
}
