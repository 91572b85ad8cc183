/*
 * Opens the file with lsx::openPlainFile and keeps errno when that fails. It then reads the
 * descriptor through a QImageReader held to BMP; any failure leaves the image null.
 */
#include "graphics/pictures/bmpfromfile.h"

#include "lib/filedir.h"

#include <QFile>
#include <QImageReader>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

BMPFROMFILE::BMPFROMFILE(const std::string& fileName)
{
    const int fd = lsx::openPlainFile(fileName, O_RDONLY);
    if (fd < 0) {
        error_ = errno;
        return;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        error_ = EIO;
        return;
    }
    // Only the BMP format, whatever the file's name says.
    QImageReader reader(&file, "BMP");
    image_ = reader.read();
}
