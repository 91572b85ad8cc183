// Bitmaps loaded from files: BMP files only, the name's letter case kept.
#include "graphics/pictures/bmpfromfile.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(BmpFromFile, LoadsBitmapsOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage picture(7, 5, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString bmp = dir.filePath(QStringLiteral("Picture.BMP"));
    ASSERT_TRUE(picture.save(bmp, "BMP"));
    const BMPFROMFILE loaded(bmp.toStdString());
    ASSERT_FALSE(loaded.isNull());
    EXPECT_EQ(loaded.image().size(), QSize(7, 5));
    EXPECT_EQ(loaded.image().pixel(3, 2), QColor(Qt::red).rgb());

    EXPECT_TRUE(BMPFROMFILE(dir.filePath(QStringLiteral("picture.bmp")).toStdString())
                    .isNull()); // case kept
    const QString png = dir.filePath(QStringLiteral("other.bmp"));
    ASSERT_TRUE(picture.save(png, "PNG"));
    EXPECT_TRUE(BMPFROMFILE(png.toStdString()).isNull());
    QFile text(dir.filePath(QStringLiteral("text.bmp")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    EXPECT_TRUE(BMPFROMFILE(text.fileName().toStdString()).isNull());
}

} // namespace
