// BMPFROMFILE: a bitmap loaded from a BMP file.
#pragma once

#include <QImage>

#include <string>

class BMPFROMFILE {
public:
    // Loads the file (UTF-8 name, taken exactly as given). A missing or
    // unreadable file, or one that is not a BMP, leaves the bitmap null.
    explicit BMPFROMFILE(const std::string& fileName);

    bool isNull() const { return image_.isNull(); }
    const QImage& image() const { return image_; }

private:
    QImage image_;
};
