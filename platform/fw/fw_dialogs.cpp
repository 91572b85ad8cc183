#include "platform/fw/fw_dialogs.h"

namespace fw {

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

} // namespace fw
