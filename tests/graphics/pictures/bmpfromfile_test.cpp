// Bitmaps loaded from files: BMP files only, the name's letter case kept.
#include "graphics/pictures/bmpfromfile.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "tests/common/pipe_watchdog.h"

namespace {

TEST(BmpFromFile, LoadsBitmapsOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage picture(7, 5, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // The name and extension are upper case, so the lower-case lookup below differs only in letter
    // case.
    const QString bmp = dir.filePath(QStringLiteral("Picture.BMP"));
    ASSERT_TRUE(picture.save(bmp, "BMP"));
    const BMPFROMFILE loaded(bmp.toStdString());
    ASSERT_FALSE(loaded.isNull());
    EXPECT_EQ(loaded.image().size(), QSize(7, 5));
    EXPECT_EQ(loaded.image().pixel(3, 2), QColor(Qt::red).rgb());

    // The same folder with a lower-case name finds nothing, because the name is used with its case
    // as given.
    EXPECT_TRUE(BMPFROMFILE(dir.filePath(QStringLiteral("picture.bmp")).toStdString())
                    .isNull()); // case kept
    // PNG bytes behind a .bmp name are refused, so the content decides rather than the extension.
    const QString png = dir.filePath(QStringLiteral("other.bmp"));
    ASSERT_TRUE(picture.save(png, "PNG"));
    EXPECT_TRUE(BMPFROMFILE(png.toStdString()).isNull());
    QFile text(dir.filePath(QStringLiteral("text.bmp")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    EXPECT_TRUE(BMPFROMFILE(text.fileName().toStdString()).isNull());
    // The file opened and only its content failed, so error() is 0 rather than an errno value.
    EXPECT_EQ(BMPFROMFILE(text.fileName().toStdString()).error(), 0); // opened, no BMP
}

// What is no plain file is refused at once with the reason: a pipe is never
// waited on.
TEST(BmpFromFile, RefusesAPipeOrAFolderAtOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string pipe = dir.filePath(QStringLiteral("pipe.bmp")).toStdString();
    // Opening a FIFO for reading blocks until a writer appears. The reader can only avoid waiting
    // by refusing it from its type before opening.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        std::string file;
        int error;
    } rows[] = {{pipe, EINVAL},
                {dir.path().toStdString(), EISDIR},
                {dir.filePath(QStringLiteral("missing.bmp")).toStdString(), ENOENT}};
    // The watchdog is bound to the pipe before any read, and fired() reports whether the reader
    // waited on it.
    lsxtest::PipeWatchdog watchdog(pipe);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.file);
        const BMPFROMFILE loaded(r.file);
        EXPECT_TRUE(loaded.isNull());
        EXPECT_EQ(loaded.error(), r.error);
    }
    EXPECT_FALSE(watchdog.fired()) << "the bitmap reader waited on the pipe";
}

} // namespace
