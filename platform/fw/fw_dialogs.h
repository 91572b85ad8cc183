// The framework's standard file dialog: Qt's own (non-native) file dialog
// with the properties the program's file choices set before showing it.
//
// Filters are given as pattern lists in the classic form ("*.log;*.txt",
// "*.*"); they are shown in Qt's form: ";" becomes a blank, "*.*" becomes
// "*" (every file, also one without a dot), and a description that already
// ends with its patterns does not get them twice. Paths keep their case.
//
// Every such dialog, and the folder dialog below, opens large enough for the
// columns of its detail view (never larger than nine tenths of the screen);
// the size, type and date columns grow to their widest text whenever a
// folder is shown, and the name column gives way to them. The column widths
// of one dialog are not passed on to the next (Qt would otherwise keep them).
#pragma once

#include <QFileDialog>

#include <cstdint>
#include <string>
#include <vector>

namespace fw {

class StandardFileDialog : public QFileDialog {
public:
    StandardFileDialog(QWidget* owner, const std::string& fileSpec);

    // The classic dialog flags (OFN_*); SETSTYLE switches one on or off.
    void SETSTYLE(std::uint32_t flag, bool on);
    std::uint32_t FLAGS_() const { return flags_; }
    void setFlags(std::uint32_t flags) { flags_ = flags; }

    void CAPTION(const std::string& caption);
    // Patterns and names pair by position; index counts from 1.
    void SETFILTER(const std::vector<std::string>& patterns, const std::vector<std::string>& names,
                   int index = 1);
    int FILTERINDEX() const { return filterIndex_; }
    void setFilterIndex(int index) { filterIndex_ = index; }
    void INITIALDIRECTORY(const std::string& folder);
    void DEFEXT(const std::string& extension);
    // The extension given with DEFEXT ("" when none was).
    const std::string& defaultExtension() const { return defExt_; }

    // The file name: the initial name or pattern before the dialog, the
    // choice after it ("" after a cancel).
    const std::string& FILENAME() const { return fileName_; }
    void setFileName(std::string name) { fileName_ = std::move(name); }
    // Every name chosen in the dialog, full paths in the dialog's order
    // (empty before the dialog and after a cancel).
    const std::vector<std::string>& fileNames() const { return fileNames_; }
    void setFileNames(std::vector<std::string> names) { fileNames_ = std::move(names); }

    // The filter list in Qt's form ("Log files (*.log)").
    const QStringList& qtFilters() const { return filters_; }

protected:
    // Runs the dialog modally at its size, with its columns fitted; the
    // dialog's result. The dialog may be gone afterwards (its owner closed):
    // then the result is QDialog::Rejected and nothing else is touched.
    int execFitted();

private:
    void fitColumns();

    std::uint32_t flags_ = 0;
    int filterIndex_ = 1;
    std::string defExt_;
    std::string fileName_;
    std::vector<std::string> fileNames_;
    QStringList filters_;
};

// One classic pattern list in Qt's form.
QString qtFilterPatterns(const std::string& patterns);
// A filter's description without a pattern list it ends with ("Text files
// (*.txt)" is "Text files"): the dialog shows the patterns it filters by.
QString filterDescription(const std::string& name);

// The framework's standard folder dialog: the file dialog choosing a folder,
// showing folders only, at the file dialog's size and column rules.
class StandardFolderDialog : public StandardFileDialog {
public:
    // Starts in `folder` (the current folder when empty).
    StandardFolderDialog(QWidget* owner, const std::string& caption, const std::string& folder);
    // Runs the dialog; true when a folder was chosen.
    bool SHOW();
    // The chosen folder, letter case kept, without a trailing "/"; "" after
    // a cancel.
    const std::string& FOLDERNAME() const { return FILENAME(); }
};

} // namespace fw
