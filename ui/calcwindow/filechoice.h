// The main data window's files: choosing the source and target point files
// and the NTv2 file, and opening them (and the protocol) in a text editor.
//
// The chosen names become the run's files (the program's globals
// gcDateiQuelle, gcDateiZiel, gcDateiNtv2 and their folders) and are shown
// in the form. A point file is refused when it is the other point file, an
// NTv2 file (.gsa, .gsb), the protocol, or no plain file (a pipe or a
// device, which a read would wait on); the NTv2 file must end in .gsa.
// A name that the settings would not give back as it is (a line end or
// another control character in it, a blank at its end, a byte that is not
// UTF-8) is refused for every file, with the name and why: it would be
// stored as another name. The rule is asked of the chosen bytes, before
// anything decodes them.
// Editors are started with an argument list through the services: the
// configured one (a program, or a program with arguments), the file's
// default application, then a known editor; when none starts, the message
// says so and where an editor is chosen.
#pragma once

#include "engine/calcengine.h"
#include "ui/calcwindow/calcservices.h"
#include "ui/calcwindow/calcform.h"

#include <string>

class QWidget;

class FileChoice {
public:
    // Everything given must outlive the choice; owner owns the dialogs (may
    // be null).
    FileChoice(CalcForm& form, CalcEngine& engine, CalcServices& services, QWidget* owner);

    // Asks (when a file is shown) whether to replace it, then lets the user
    // pick a source (true) or target point file. True when a file was
    // taken; a refused one is reported and clears the side's file.
    bool choosePointFile(bool source);
    // Lets the user name the NTv2 ASCII file to write. True when taken.
    bool chooseGridFile();
    // Opens a file in a text editor; a missing file or a failed start is
    // reported. Nothing happens while a task runs.
    void editFile(const std::string& file);
    // Opens the protocol of this session in a text editor.
    void editProtocol();

private:
    const std::string& msg(CalcMessage n) const { return engine_.message(n); }
    // Says that the settings cannot hold the name (true) or does nothing.
    bool refuseUnstorable(const std::string& name);
    // The full name of a chosen file when the settings can hold both the
    // name chosen and the full one; else "" (the refusal said).
    std::string storableFullName(const std::string& chosen);

    CalcForm& form_;
    CalcEngine& engine_;
    CalcServices& services_;
    QWidget* owner_;
};
