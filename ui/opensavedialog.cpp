#include "ui/opensavedialog.h"

#include "ui/uiservices.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTreeView>

#include <algorithm>

namespace {

// Room for the name, size, type and date columns of the detail view.
constexpr QSize kStartSize(900, 560);
constexpr int kNameColumnMin = 200; // pixels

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

} // namespace

OPENSAVEDIALOG::OPENSAVEDIALOG(QWidget* owner, const std::string& fileSpec,
                               std::optional<bool> open)
    : fw::StandardFileDialog(owner, fileSpec), open_(open.value_or(true))
{
    setFlags(OFN_ENABLESIZING | OFN_EXPLORER | OFN_PATHMUSTEXIST |
             (open_ ? OFN_FILEMUSTEXIST : OFN_HIDEREADONLY));
    connect(this, &QFileDialog::filterSelected, this,
            [this](const QString& filter) { chooseDefaultSuffix(filter); });
    if (auto* model = findChild<QFileSystemModel*>())
        connect(model, &QFileSystemModel::directoryLoaded, this, [this] { fitColumns(); });
    if (auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")))
        connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { HELP(); });
}

void OPENSAVEDIALOG::chooseDefaultSuffix(const QString& filter)
{
    setDefaultSuffix(defaultExtension().empty() ? singleSuffix(filter)
                                                : QString::fromStdString(defaultExtension()));
}

void OPENSAVEDIALOG::fitColumns()
{
    auto* view = findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view || !view->model())
        return;
    // Size, type and date grow to their widest text; a column the user
    // made wider stays so.
    QHeaderView* header = view->header();
    for (int column = 1; column < header->count(); ++column) {
        const int wanted =
            std::max(static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column),
                     header->sectionSizeHint(column));
        if (header->sectionSize(column) < wanted)
            header->resizeSection(column, wanted);
    }
    // A name column left wide by an earlier dialog gives way to them.
    const int others = header->length() - header->sectionSize(0);
    const int room = std::max(view->viewport()->width() - others, kNameColumnMin);
    if (header->sectionSize(0) > room)
        header->resizeSection(0, room);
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

    // Large enough for its columns, never larger than the screen.
    const QScreen* screen =
        parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    QSize room = kStartSize;
    if (screen)
        room = room.boundedTo(screen->availableGeometry().size() * 9 / 10);
    resize(size().expandedTo(room));

    // Qt keeps the column widths of the last file dialog for the next one,
    // also for the smaller folder dialog: the widths fitted here are not
    // passed on.
    auto* view = findChild<QTreeView*>(QStringLiteral("treeView"));
    const QByteArray columns = view ? view->header()->saveState() : QByteArray();

    QPointer<OPENSAVEDIALOG> self(this);
    const int answer = exec();
    if (!self)
        return false;
    if (view)
        view->header()->restoreState(columns);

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
