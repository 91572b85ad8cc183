// A file's bytes read and written whole by the device tests (an empty
// array or false where that fails).
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <string>

namespace devicetest {

inline QByteArray readFile(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeFile(const QString& name, const std::string& bytes)
{
    QFile f(name);
    return f.open(QIODevice::WriteOnly) &&
           f.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
               static_cast<qint64>(bytes.size());
}

} // namespace devicetest
