#include "platform/fw/fw_controls.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <new>

namespace fw {

namespace {

// The classic grey scheme, indices 0..24.
constexpr std::array<QRgb, 25> kSysColors = {
    qRgb(212, 208, 200), //  0 scroll bar
    qRgb(58, 110, 165),  //  1 desktop
    qRgb(10, 36, 106),   //  2 active caption
    qRgb(128, 128, 128), //  3 inactive caption
    qRgb(212, 208, 200), //  4 menu
    qRgb(255, 255, 255), //  5 window
    qRgb(0, 0, 0),       //  6 window frame
    qRgb(0, 0, 0),       //  7 menu text
    qRgb(0, 0, 0),       //  8 window text
    qRgb(255, 255, 255), //  9 caption text
    qRgb(212, 208, 200), // 10 active border
    qRgb(212, 208, 200), // 11 inactive border
    qRgb(128, 128, 128), // 12 application workspace
    qRgb(10, 36, 106),   // 13 highlight
    qRgb(255, 255, 255), // 14 highlight text
    qRgb(212, 208, 200), // 15 button face
    qRgb(128, 128, 128), // 16 button shadow
    qRgb(128, 128, 128), // 17 grey text
    qRgb(0, 0, 0),       // 18 button text
    qRgb(212, 208, 200), // 19 inactive caption text
    qRgb(255, 255, 255), // 20 button highlight
    qRgb(64, 64, 64),    // 21 dark 3D shadow
    qRgb(212, 208, 200), // 22 3D light
    qRgb(0, 0, 0),       // 23 tooltip text
    qRgb(255, 255, 225), // 24 tooltip background
};

std::map<std::string, QImage>& bitmapRegistry()
{
    static std::map<std::string, QImage> registry;
    return registry;
}

std::map<std::string, QImage>& iconRegistry()
{
    static std::map<std::string, QImage> registry;
    return registry;
}

QImage loadResource(const std::map<std::string, QImage>& registry, const char* folder,
                    const std::string& name)
{
    if (name.empty())
        return {};
    if (auto it = registry.find(name); it != registry.end())
        return it->second;
    QString path =
        QStringLiteral(":/%1/%2").arg(QLatin1String(folder), QString::fromStdString(name));
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".png");
    return QImage(path);
}

CommandFailureHandler& commandFailureHandler()
{
    static CommandFailureHandler handler;
    return handler;
}

void reportCommandFailure(const CommandFailure& failure) noexcept
{
    try {
        if (const CommandFailureHandler& handler = commandFailureHandler()) {
            handler(failure);
            return;
        }
    } catch (...) {
    }
    // Written without allocating: memory may be what ran out.
    std::fputs("Command ", stderr);
    std::fwrite(failure.command.data(), 1, failure.command.size(), stderr);
    std::fputs(" failed: ", stderr);
    if (failure.outOfMemory)
        std::fputs("out of memory", stderr);
    else
        std::fwrite(failure.what.data(), 1, failure.what.size(), stderr);
    std::fputc('\n', stderr);
}

} // namespace

QColor sysColor(int index)
{
    if (index < 0 || index >= static_cast<int>(kSysColors.size()))
        return QColor(0, 0, 0);
    return QColor(kSysColors[static_cast<std::size_t>(index)]);
}

LogFont GETLOGFONTSTRUCT(const QFont& font)
{
    LogFont lf;
    int pixels = font.pixelSize();
    if (pixels <= 0)
        pixels = static_cast<int>(std::lround(font.pointSizeF() * 96.0 / 72.0));
    lf.height = -pixels;
    lf.width = 0;
    // Rotation is not a property of a Qt font; its users draw unrotated.
    lf.escapement = 0;
    lf.orientation = 0;
    lf.weight = static_cast<int>(font.weight()) & 0xFFFF;
    lf.italic = font.italic();
    lf.underline = font.underline();
    lf.strikeOut = font.strikeOut();
    lf.charSet = 0;
    lf.quality = (font.styleStrategy() & QFont::NoAntialias) ? NONANTIALIASED_QUALITY : 0;
    lf.pitchAndFamily = font.fixedPitch() ? 1 : 0;
    std::string face = font.family().toStdString();
    if (face.size() > kLogFontFaceChars) {
        // Cut at a character boundary at or below 31 bytes.
        std::size_t n = kLogFontFaceChars;
        while (n > 0 && (static_cast<unsigned char>(face[n]) & 0xC0) == 0x80)
            --n;
        face.resize(n);
    }
    lf.faceName = std::move(face);
    return lf;
}

QFont defaultGuiFont()
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    return font;
}

void registerBitmapResource(const std::string& name, const QImage& image)
{
    bitmapRegistry()[name] = image;
}

void registerIconResource(const std::string& name, const QImage& image)
{
    iconRegistry()[name] = image;
}

QImage loadBitmapResource(const std::string& name)
{
    return loadResource(bitmapRegistry(), "bitmaps", name);
}

QImage loadIconResource(const std::string& name)
{
    return loadResource(iconRegistry(), "icons", name);
}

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

bool CommandTarget::hasCommand(std::string_view name) const
{
    return commands_.find(name) != commands_.end();
}

bool CommandTarget::invokeCommand(std::string_view name)
{
    auto it = commands_.find(name);
    if (it == commands_.end() || !it->second)
        return false;
    // An exception must not cross the window system's event dispatch,
    // which would end the program.
    try {
        // A copy: the method may register or replace commands while it runs.
        const std::function<void()> method = it->second;
        method();
    } catch (const std::bad_alloc&) {
        reportCommandFailure({name, true, {}});
    } catch (const std::exception& e) {
        reportCommandFailure({name, false, e.what()});
    } catch (...) {
        reportCommandFailure({name, false, {}});
    }
    return true;
}

void setCommandFailureHandler(CommandFailureHandler handler)
{
    commandFailureHandler() = std::move(handler);
}

void CommandTarget::registerCommand(std::string name, std::function<void()> method)
{
    commands_[std::move(name)] = std::move(method);
}

CommandTarget* findCommandTarget(QWidget* start)
{
    for (QWidget* w = start; w != nullptr; w = w->parentWidget()) {
        if (auto* target = dynamic_cast<CommandTarget*>(w))
            return target;
    }
    return nullptr;
}

} // namespace fw
