#include "graphics/pictures/bmpfromfile.h"

BMPFROMFILE::BMPFROMFILE(const std::string& fileName)
{
    // Only the BMP format, whatever the file's name says.
    image_.load(QString::fromUtf8(fileName.c_str()), "BMP");
}
