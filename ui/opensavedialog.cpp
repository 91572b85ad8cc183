#include "ui/opensavedialog.h"

#include "ui/uiservices.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>

#include <algorithm>

namespace {

bool isPattern(const QString& name)
{
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

// The suffix of a filter that lists exactly one "*.ext" pattern, "" for
// any other filter ("All files (*)", "Text files (*.txt *.log)").
QString singleSuffix(const QString& filter)
{
    static const QRegularExpression patterns(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    const QRegularExpressionMatch m = patterns.match(filter);
    const QStringList list =
        (m.hasMatch() ? m.captured(1) : filter).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (list.size() != 1 || !list.front().startsWith(QLatin1String("*.")))
        return {};
    const QString suffix = list.front().mid(2);
    static const QRegularExpression plain(QStringLiteral("^[^*?\\[\\]]+$"));
    return plain.match(suffix).hasMatch() ? suffix : QString();
}

// The chosen files in the order their names stand in the name field, where
// they were typed there in quotes ("c.txt" "b.txt"): the dialog's list
// takes them in the folder's order once the folder has been read, in the
// typed order before, so a quick typist and a slow disk would otherwise
// get another order. Any other choice keeps the dialog's order.
QStringList inTypedOrder(const QStringList& chosen, const QString& typed, const QDir& folder)
{
    static const QRegularExpression quoted(QStringLiteral("\"([^\"]*)\""));
    QStringList names;
    for (auto it = quoted.globalMatch(typed); it.hasNext();)
        names.append(QDir::cleanPath(folder.absoluteFilePath(it.next().captured(1))));
    QStringList sortedNames = names, sortedChosen;
    for (const QString& file : chosen)
        sortedChosen.append(QDir::cleanPath(file));
    sortedNames.sort();
    sortedChosen.sort();
    if (names.size() < 2 || sortedNames != sortedChosen)
        return chosen;
    QStringList ordered;
    for (const QString& name : names)
        for (const QString& file : chosen)
            if (QDir::cleanPath(file) == name) {
                ordered.append(file);
                break;
            }
    return ordered;
}

} // namespace

OPENSAVEDIALOG::OPENSAVEDIALOG(QWidget* owner, const std::string& fileSpec,
                               std::optional<bool> open)
    : fw::StandardFileDialog(owner, fileSpec), open_(open.value_or(true))
{
    setFlags(OFN_ENABLESIZING | OFN_EXPLORER | OFN_PATHMUSTEXIST |
             (open_ ? OFN_FILEMUSTEXIST : OFN_HIDEREADONLY));
    connect(this, &QFileDialog::filterSelected, this,
            [this](const QString& filter) { chooseDefaultSuffix(filter); });
    if (auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")))
        connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { HELP(); });
}

void OPENSAVEDIALOG::chooseDefaultSuffix(const QString& filter)
{
    setDefaultSuffix(defaultExtension().empty() ? singleSuffix(filter)
                                                : QString::fromStdString(defaultExtension()));
}

void OPENSAVEDIALOG::HELP()
{
    uiServices().showHelp(helpTopic_.empty() ? std::string("contents") : helpTopic_);
}

void OPENSAVEDIALOG::accept()
{
    if ((FLAGS_() & OFN_PATHMUSTEXIST) && fileMode() == QFileDialog::AnyFile) {
        const QStringList files = selectedFiles();
        if (!files.isEmpty()) {
            const QFileInfo info(files.front());
            const QString folder = info.absolutePath();
            if (!info.isDir() && !QFileInfo(folder).isDir()) {
                // The dialog's own words for a folder that is not there.
                QMessageBox::warning(this, windowTitle(),
                                     QFileDialog::tr("%1\nDirectory not found.\nPlease verify the "
                                                     "correct directory name was given.")
                                         .arg(QDir::toNativeSeparators(folder)));
                return;
            }
        }
    }
    QFileDialog::accept();
}

bool OPENSAVEDIALOG::SHOW()
{
    setFlags(FLAGS_() | OFN_ENABLEHOOK);
    const std::uint32_t flags = FLAGS_();
    const bool multi = (flags & OFN_ALLOWMULTISELECT) != 0;
    setAcceptMode(open_ ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    if (open_ && (flags & OFN_FILEMUSTEXIST))
        setFileMode(multi ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    else
        setFileMode(QFileDialog::AnyFile);
    setOption(QFileDialog::DontConfirmOverwrite, (flags & OFN_OVERWRITEPROMPT) == 0);
    setOption(QFileDialog::ReadOnly, false);

    if (auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))) {
        QPushButton* help = buttons->button(QDialogButtonBox::Help);
        if ((flags & OFN_SHOWHELP) && !help)
            buttons->addButton(QDialogButtonBox::Help);
        else if (!(flags & OFN_SHOWHELP) && help)
            buttons->removeButton(help), delete help;
    }

    if (!qtFilters().isEmpty()) {
        setNameFilters(qtFilters());
        const int index = FILTERINDEX();
        if (index >= 1 && index <= qtFilters().size())
            selectNameFilter(qtFilters().at(index - 1));
    }
    chooseDefaultSuffix(selectedNameFilter());
    // The initial name or pattern: a folder part moves the dialog there; a
    // proposed name stands in the name field, a pattern does not (the
    // filter shows those files).
    const QString spec = QString::fromStdString(FILENAME());
    if (!spec.isEmpty()) {
        const QFileInfo info(spec);
        if (spec.contains(QLatin1Char('/')))
            setDirectory(info.absolutePath());
        if (!isPattern(info.fileName()))
            selectFile(info.fileName());
    }

    QPointer<OPENSAVEDIALOG> self(this);
    const int answer = execFitted();
    if (!self)
        return false;

    const int chosenFilter = static_cast<int>(qtFilters().indexOf(selectedNameFilter()));
    if (chosenFilter >= 0)
        setFilterIndex(chosenFilter + 1);

    std::vector<std::string> names;
    if (answer == QDialog::Accepted) {
        QStringList files = selectedFiles();
        if (const auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            files = inTypedOrder(files, field->text(), directory());
        for (const QString& file : files)
            names.push_back(file.toStdString());
    }
    bool ok = !names.empty();
    for (const std::string& name : names)
        ok = ok && name.size() < kNameBuffer;
    if (!ok)
        names.clear();
    // One name is the file name; several are the list alone.
    setFileName(names.size() == 1 ? names.front() : std::string());
    setFileNames(std::move(names));
    return ok;
}
