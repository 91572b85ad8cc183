#include "ui/opensavedialog.h"

#include <QFileInfo>
#include <QPointer>

OPENSAVEDIALOG::OPENSAVEDIALOG(QWidget* owner, const std::string& fileSpec,
                               std::optional<bool> open)
    : fw::StandardFileDialog(owner, fileSpec), open_(open.value_or(true))
{
    setFlags(OFN_ENABLESIZING | OFN_EXPLORER | OFN_PATHMUSTEXIST |
             (open_ ? OFN_FILEMUSTEXIST : OFN_HIDEREADONLY));
}

bool OPENSAVEDIALOG::SHOW()
{
    setFlags(FLAGS__() | OFN_ENABLEHOOK);
    const std::uint32_t flags = FLAGS__();
    const bool multi = (flags & OFN_ALLOWMULTISELECT) != 0;
    setAcceptMode(open_ ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    if (open_ && (flags & OFN_FILEMUSTEXIST))
        setFileMode(multi ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    else
        setFileMode(QFileDialog::AnyFile);
    setOption(QFileDialog::DontConfirmOverwrite, (flags & OFN_OVERWRITEPROMPT) == 0);
    setOption(QFileDialog::ReadOnly, false);

    if (!qtFilters().isEmpty()) {
        setNameFilters(qtFilters());
        const int index = FILTERINDEX();
        if (index >= 1 && index <= qtFilters().size())
            selectNameFilter(qtFilters().at(index - 1));
    }
    // The initial name or pattern: a folder part moves the dialog there.
    const QString spec = QString::fromStdString(FILENAME());
    if (!spec.isEmpty()) {
        const QFileInfo info(spec);
        if (spec.contains(QLatin1Char('/')))
            setDirectory(info.absolutePath());
        selectFile(info.fileName());
    }

    QPointer<OPENSAVEDIALOG> self(this);
    const int answer = exec();
    if (!self)
        return false;

    const int chosenFilter = static_cast<int>(qtFilters().indexOf(selectedNameFilter()));
    if (chosenFilter >= 0)
        setFilterIndex(chosenFilter + 1);

    std::vector<std::string> names;
    if (answer == QDialog::Accepted)
        for (const QString& file : selectedFiles())
            names.push_back(file.toStdString());
    bool ok = !names.empty();
    for (const std::string& name : names)
        ok = ok && name.size() < kNameBuffer;
    if (!ok)
        names.clear();
    setFileNames(names);
    setFileName(ok ? names.front() : std::string());
    return ok;
}
