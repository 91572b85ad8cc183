// The user's default application for a kind of file, as the freedesktop
// rules give it: the MIME type of the file, the desktop entry named for it
// in the mimeapps.list files (user configuration first, then the system's,
// then the application folders' lists and caches), and the command of that
// entry's Exec line with the file put in as one argument. Nothing here runs
// a shell; the caller starts the program with the argument list.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct DesktopCommand {
    std::string desktopId;              // "org.example.viewer.desktop"
    std::vector<std::string> arguments; // program first, the file among the others
};

// The MIME type of a file name (by its name; KML files are
// "application/vnd.google-earth.kml+xml").
std::string mimeTypeOfFile(const std::string& path);

// The command that opens path with the default application of its MIME
// type; nothing when no usable entry is found.
std::optional<DesktopCommand> defaultCommandFor(const std::string& path);
std::optional<DesktopCommand> defaultCommandFor(const std::string& path, const std::string& mime);

// The program and first arguments of the text-editor setting. The setting
// is a program's path, which may contain blanks ("/opt/My Editor/edit"),
// or a command line: a program (its path, or a name found on PATH)
// followed by arguments, with double quotes around a part that contains
// blanks ("gedit --new-window", "\"/opt/My Editor/edit\" -n"). A setting
// that is neither stays whole as the program (its start fails). Nothing
// for an empty setting. Never a shell: the file to open is appended as one
// more argument.
std::vector<std::string> editorCommand(const std::string& setting);
// Whether the setting names a program that exists (a path; a name with
// "*" or "?" when a file matches it; or a command line as above).
bool editorExists(const std::string& setting);

// Splits an Exec line into arguments (quoting as the desktop entry rules
// say) and puts the file in place of its field code, also inside an
// argument ("--file=%f"); a line without a file field code gets the file
// appended.
std::vector<std::string> desktopExecArguments(const std::string& exec, const std::string& path);
