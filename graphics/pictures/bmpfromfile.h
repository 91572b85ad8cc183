// BMPFROMFILE: a bitmap loaded from a BMP file.
#pragma once

#include <QImage>

#include <string>

class BMPFROMFILE {
public:
    // Loads the file (UTF-8 name, taken exactly as given). A missing or
    // unreadable file, or one that is not a BMP, leaves the bitmap null.
    // Only a plain file is opened: a pipe or a device is refused at once,
    // never waited on.
    explicit BMPFROMFILE(const std::string& fileName);

    bool isNull() const { return image_.isNull(); }
    const QImage& image() const { return image_; }
    // Why the file could not be opened (the system's errno: EINVAL for a
    // pipe or a device, EISDIR for a folder); 0 when it was opened, though
    // the bitmap is still null when the file holds no BMP.
    int error() const { return error_; }

private:
    QImage image_;
    int error_ = 0;
};
