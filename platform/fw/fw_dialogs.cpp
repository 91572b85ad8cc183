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
        const QString name = i < names.size() ? QString::fromStdString(names[i]) : QString();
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
    setDefaultSuffix(QString::fromStdString(extension));
}

} // namespace fw
