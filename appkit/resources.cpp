#include "appkit/resources.h"

#include <QDirIterator>
#include <QFileInfo>

QString resourcePath(const std::string& name)
{
    const QString wanted = QString::fromStdString(name);
    QDirIterator entries(QStringLiteral(":/res"), QDir::Files);
    while (entries.hasNext()) {
        const QString path = entries.next();
        if (QFileInfo(path).completeBaseName().compare(wanted, Qt::CaseInsensitive) == 0)
            return path;
    }
    return {};
}

namespace {

QImage loadImage(const char* name)
{
    const QString path = resourcePath(name);
    return path.isEmpty() ? QImage() : QImage(path);
}

} // namespace

ICOAPP_VO::ICOAPP_VO() : QIcon(resourcePath("ICOAPP_VO")) {}

BMPPISPIRALE::BMPPISPIRALE() : QImage(loadImage("BMPPISPIRALE")) {}

BMPSCULPT::BMPSCULPT() : QImage(loadImage("BMPSCULPT")) {}

BMPHONE::BMPHONE() : QImage(loadImage("BMPHONE")) {}
