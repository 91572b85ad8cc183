#include "platform/fw/fw_dialogs.h"

#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPointer>
#include <QScreen>
#include <QTreeView>

#include <algorithm>

namespace fw {

namespace {

// Room for the name, size, type and date columns of the detail view.
constexpr QSize kStartSize(900, 560);
constexpr int kNameColumnMin = 200; // pixels

} // namespace

QString qtFilterPatterns(const std::string& patterns)
{
    QStringList parts =
        QString::fromStdString(patterns).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& p : parts) {
        p = p.trimmed();
        if (p == QLatin1String("*.*"))
            p = QStringLiteral("*");
    }
    return parts.join(QLatin1Char(' '));
}

QString filterDescription(const std::string& name)
{
    QString text = QString::fromStdString(name).trimmed();
    // "Configuration files (*.vlx)": the pattern list in the name is
    // dropped, the dialog adds the one it filters by.
    if (text.endsWith(QLatin1Char(')'))) {
        const qsizetype open = text.lastIndexOf(QLatin1Char('('));
        const QString inside = text.mid(open + 1, text.size() - open - 2);
        if (open >= 0 && (inside.contains(QLatin1Char('*')) || inside.contains(QLatin1Char('?'))))
            text = text.left(open).trimmed();
    }
    return text;
}

StandardFileDialog::StandardFileDialog(QWidget* owner, const std::string& fileSpec)
    : QFileDialog(owner), fileName_(fileSpec)
{
    setOption(QFileDialog::DontUseNativeDialog, true);
    if (auto* model = findChild<QFileSystemModel*>())
        connect(model, &QFileSystemModel::directoryLoaded, this, [this] { fitColumns(); });
}

void StandardFileDialog::fitColumns()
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

int StandardFileDialog::execFitted()
{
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

    QPointer<StandardFileDialog> self(this);
    const int answer = exec();
    if (!self)
        return QDialog::Rejected;
    if (view)
        view->header()->restoreState(columns);
    return answer;
}

void StandardFileDialog::SETSTYLE(std::uint32_t flag, bool on)
{
    flags_ = on ? flags_ | flag : flags_ & ~flag;
}

void StandardFileDialog::CAPTION(const std::string& caption)
{
    setWindowTitle(QString::fromStdString(caption));
}

void StandardFileDialog::SETFILTER(const std::vector<std::string>& patterns,
                                   const std::vector<std::string>& names, int index)
{
    filters_.clear();
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        const QString qtPatterns = qtFilterPatterns(patterns[i]);
        const QString name = i < names.size() ? filterDescription(names[i]) : QString();
        filters_ << (name.isEmpty() ? qtPatterns : name + QStringLiteral(" (") + qtPatterns + ')');
    }
    filterIndex_ = index;
}

void StandardFileDialog::INITIALDIRECTORY(const std::string& folder)
{
    setDirectory(QString::fromStdString(folder));
}

void StandardFileDialog::DEFEXT(const std::string& extension)
{
    defExt_ = extension;
    setDefaultSuffix(QString::fromStdString(extension));
}

StandardFolderDialog::StandardFolderDialog(QWidget* owner, const std::string& caption,
                                           const std::string& folder)
    : StandardFileDialog(owner, std::string())
{
    setFileMode(QFileDialog::Directory);
    setOption(QFileDialog::ShowDirsOnly, true);
    CAPTION(caption);
    if (!folder.empty())
        INITIALDIRECTORY(folder);
}

bool StandardFolderDialog::SHOW()
{
    QPointer<StandardFolderDialog> self(this);
    const bool chosen = execFitted() == QDialog::Accepted;
    if (!self)
        return false;
    const QStringList folders = chosen ? selectedFiles() : QStringList();
    setFileName(folders.isEmpty() ? std::string() : folders.front().toStdString());
    return !FOLDERNAME().empty();
}

} // namespace fw
