/*
 * Turns an editor setting into an argument list and finds the default application for a file by
 * the XDG desktop rules. The first candidates come from the Default Applications of every
 * mimeapps.list, the user's configuration first, and the mimeinfo.cache entries follow. The first
 * candidate whose desktop entry has a usable Exec line becomes the command, its field codes filled
 * with the file's path or URL. Directory lists come from the XDG environment variables, with the
 * usual fallbacks.
 */
#include "ui/launcher.h"

#include "lib/filedir.h"
#include "lib/ini.h"
#include "lib/text.h"

#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <cstdlib>
#include <sstream>

namespace {

// Empty items are dropped: "a::b" split at ':' gives a and b, and empty text gives no items.
std::vector<std::string> splitList(const std::string& text, char sep)
{
    std::vector<std::string> out;
    std::string item;
    std::istringstream in(text);
    while (std::getline(in, item, sep))
        if (!item.empty())
            out.push_back(item);
    return out;
}

// An unset or empty variable both give the fallback.
std::string env(const char* name, const std::string& fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}

std::string home()
{
    // With HOME empty the user fallbacks become "/.config" and "/.local/share".
    return env("HOME", "");
}

std::vector<std::string> configDirs()
{
    // The user directory comes first, so its files are searched before the system ones.
    std::vector<std::string> dirs{env("XDG_CONFIG_HOME", home() + "/.config")};
    for (const std::string& d : splitList(env("XDG_CONFIG_DIRS", "/etc/xdg"), ':'))
        dirs.push_back(d);
    return dirs;
}

std::vector<std::string> dataDirs()
{
    std::vector<std::string> dirs{env("XDG_DATA_HOME", home() + "/.local/share")};
    for (const std::string& d : splitList(env("XDG_DATA_DIRS", "/usr/local/share:/usr/share"), ':'))
        dirs.push_back(d);
    return dirs;
}

// The Exec line of an installed desktop entry; nothing when the entry is
// not found, hidden or has no Exec line.
std::optional<std::string> execOf(const std::string& desktopId)
{
    // The first data directory holding the entry decides: a hidden or Exec-less entry there gives
    // nothing even when a later directory has a usable one.
    for (const std::string& d : dataDirs()) {
        const std::string file = d + "/applications/" + desktopId;
        if (!lsx::isFile(file))
            continue;
        const std::string exec = GETINISTRING("Desktop Entry", "Exec", file);
        if (exec.empty() || GETINISTRING("Desktop Entry", "Hidden", file) == "true")
            return std::nullopt;
        return exec;
    }
    return std::nullopt;
}

} // namespace

namespace {

bool programFound(const std::string& program)
{
    // A name with a slash is checked as a file path, any other name is searched in PATH.
    if (program.find('/') != std::string::npos)
        return lsx::isFile(program);
    return !QStandardPaths::findExecutable(QString::fromStdString(program)).isEmpty();
}

} // namespace

std::vector<std::string> editorCommand(const std::string& setting)
{
    const std::string whole(lsx::trimmed(setting, " \t"));
    if (whole.empty())
        return {};
    // The whole setting is tried as one program first, so a path with spaces such as "/opt/my
    // editor/ed" stays one element.
    if (programFound(whole))
        return {whole};
    std::vector<std::string> parts;
    for (const QString& part : QProcess::splitCommand(QString::fromStdString(whole)))
        parts.push_back(part.toStdString());
    // Otherwise the setting is split with shell-like quoting, e.g. "gedit --new-window" gives
    // gedit and --new-window when gedit is found; if the first word is not found, the whole text
    // is returned as one element.
    if (!parts.empty() && programFound(parts.front()))
        return parts;
    return {whole};
}

bool editorExists(const std::string& setting)
{
    const std::string whole(lsx::trimmed(setting, " \t"));
    if (whole.empty())
        return false;
    if (FFILE(whole))
        return true;
    const std::vector<std::string> command = editorCommand(whole);
    // editorCommand returns more than one part only after finding its first word's program, so a
    // longer command already counts as found; the command is never empty here because the setting
    // is not.
    return command.size() > 1 || programFound(command.front());
}

std::string mimeTypeOfFile(const std::string& path)
{
    // The .kml suffix is matched regardless of case; other files are typed by their name's
    // extension only, never by content.
    if (lsx::endsWithIgnoringCase(path, ".kml"))
        return "application/vnd.google-earth.kml+xml";
    QMimeDatabase db;
    return db.mimeTypeForFile(QString::fromStdString(path), QMimeDatabase::MatchExtension)
        .name()
        .toStdString();
}

std::vector<std::string> desktopExecArguments(const std::string& exec, const std::string& path)
{
    // The words, each with whether a part of it was quoted.
    struct Word {
        std::string text;
        bool quoted = false;
    };
    std::vector<Word> words;
    Word word;
    bool inWord = false, quoted = false;
    // Outside quotes, spaces and tabs end a word. Inside them, a backslash takes the next
    // character as it is, and a closing quote resumes normal splitting within the same word.
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '\\' && i + 1 < exec.size())
                word.text += exec[++i];
            else if (c == '"')
                quoted = false;
            else
                word.text += c;
        } else if (c == '"') {
            // A quote starts a word even at its very beginning, so an empty pair "" still yields
            // an empty argument, and one quoted section marks the whole word quoted.
            quoted = inWord = word.quoted = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord)
                words.push_back(word), word = Word(), inWord = false;
        } else {
            word.text += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);

    std::vector<std::string> args;
    bool placed = false;
    const std::string url =
        QUrl::fromLocalFile(QString::fromStdString(path)).toString().toStdString();
    for (const auto& [w, wasQuoted] : words) {
        if (w == "%f" || w == "%F") {
            args.push_back(path), placed = true;
            continue;
        }
        if (w == "%u" || w == "%U") {
            args.push_back(url), placed = true;
            continue;
        }
        // These codes are dropped only as whole words; inside a word every code but %%, %f, %F, %u
        // and %U vanishes.
        if (w == "%i" || w == "%c" || w == "%k")
            continue;
        // A file code may stand inside an unquoted word ("--file=%f"). In a
        // quoted one (which the rules leave undefined, and which may be a
        // shell's command text) it is dropped like every other field code
        // inside a word, and the file is appended as an argument of its own.
        std::string out;
        for (std::size_t i = 0; i < w.size(); ++i) {
            if (w[i] == '%' && i + 1 < w.size()) {
                const char code = w[++i];
                if (code == '%') {
                    out += '%';
                } else if (!wasQuoted && (code == 'f' || code == 'F')) {
                    out += path, placed = true;
                } else if (!wasQuoted && (code == 'u' || code == 'U')) {
                    out += url, placed = true;
                }
            } else {
                out += w[i];
            }
        }
        args.push_back(out);
    }
    // An Exec line with no words gives no arguments at all, and defaultCommandFor then tries the
    // next candidate.
    if (!placed && !args.empty())
        args.push_back(path);
    return args;
}

std::optional<DesktopCommand> defaultCommandFor(const std::string& path)
{
    // The MIME type is derived from the file name alone.
    return defaultCommandFor(path, mimeTypeOfFile(path));
}

std::optional<DesktopCommand> defaultCommandFor(const std::string& path, const std::string& mime)
{
    std::vector<std::string> lists;
    for (const std::string& d : configDirs())
        lists.push_back(d + "/mimeapps.list");
    for (const std::string& d : dataDirs())
        lists.push_back(d + "/applications/mimeapps.list");
    std::vector<std::string> candidates;
    for (const std::string& list : lists)
        for (const std::string& id :
             splitList(GETINISTRING("Default Applications", mime, list), ';'))
            candidates.push_back(id);
    for (const std::string& d : dataDirs())
        for (const std::string& id :
             splitList(GETINISTRING("MIME Cache", mime, d + "/applications/mimeinfo.cache"), ';'))
            candidates.push_back(id);
    // Candidates are tried in list order, and an id listed twice is simply tried again; an entry
    // that is missing, hidden or yields no arguments passes on to the next one.
    for (const std::string& id : candidates) {
        const auto exec = execOf(id);
        if (!exec)
            continue;
        std::vector<std::string> args = desktopExecArguments(*exec, path);
        if (args.empty())
            continue;
        return DesktopCommand{id, std::move(args)};
    }
    return std::nullopt;
}
