/*
 * Saves a picture of the shell window. save asks first, gets a folder through chooseFolder and
 * brings the content to the front. It lets pending events repaint, then captures and encodes the
 * window and writes it under pictureName. Message texts come from the shell's message table, held
 * by reference.
 */
#include "ui/shell/pictures.h"

#include "graphics/pictures/bmpwriter.h"
#include "graphics/pictures/gifwriter.h"
#include "graphics/pictures/windowpicture.h"
#include "lib/filedir.h"
#include "lib/text.h"
#include "settings/globals.h"
#include "ui/shell/shelltexts.h"

#include <QWidget>

#include <algorithm>
#include <cerrno>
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
    // The folder dialog opens in the parent of the protocol folder.
    const std::string start = fs::path(protocolFolder()).parent_path().string();
    const std::string folder = services_.chooseFolder(
        owner, gcProgramm + " -- " + msg(ShellMessage::PictureFolder), start);
    if (folder.empty())
        return {};
    std::error_code ec;
    // If making the path absolute fails, the folder is used as the dialog returned it; either way
    // a trailing slash is added, so pictureName can append the file name directly.
    const fs::path full = fs::absolute(folder, ec);
    return lsx::withSlash(ec ? folder : full.string());
}

std::string ShellPictures::pictureName(const std::string& folder, const std::string& extension)
{
    std::string version = gcVersion;
    // Dots are dropped from the version: with version "3.1.2" and folder "/tmp/" the file is
    // "/tmp/" + gcProgramm + "_312.bmp".
    version.erase(std::remove(version.begin(), version.end(), '.'), version.end());
    return folder + gcProgramm + "_" + version + extension;
}

bool ShellPictures::save(QWidget& window, QWidget& content, const std::string& extension)
{
    // Each "#" in the question becomes the quoted program name and version.
    const std::string question = lsx::replaceAll(msg(ShellMessage::PictureQuestion), "#",
                                                 "\"" + gcProgramm + " " + gcVersion + "\"");
    if (!services_.askYesNo(&window, gcProgramm, question))
        return false;
    const std::string folder = chooseFolder(&window);
    if (folder.empty())
        return false;
    // The content is raised and pending events run before the capture, so the grabbed picture
    // shows it painted in front.
    content.raise();
    services_.runPendingEventsUnthrottled();
    const std::string file = pictureName(folder, extension);
    // SAVEWIN2BMP and SAVEWIN2GIF in steps, so that a failure tells the
    // system's reason: the picture, its bytes, the file written through a
    // temporary that takes the name.
    const QImage picture = captureWindow(window, true);
    const std::string bytes = extension == ".gif" ? gifFileBytes(picture) : bmpFileBytes(picture);
    // An empty encoding counts as EINVAL, so it is reported the same way as a write error.
    const int error = bytes.empty() ? EINVAL : lsx::replaceFileContentsError(file, bytes);
    if (error != 0)
        services_.error(
            lsx::fileFailure(file, msg(ShellMessage::PictureNotWritten),
                             lsx::writeRefusal(file, error, msg(ShellMessage::PlantedName))));
    return error == 0;
}
