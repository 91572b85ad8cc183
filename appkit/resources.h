// The program's built-in pictures.
//
// Each class is a picture loaded from the resource of its own name, the
// name matched without regard to case. A missing resource gives a null
// picture.
#pragma once

#include <QIcon>
#include <QImage>

// The application icon of the shell window and the dialogs.
class ICOAPP_VO : public QIcon {
public:
    ICOAPP_VO();
};

// Picture on the main data window's form (314 x 79 pixels, 16 colours).
class BMPPISPIRALE : public QImage {
public:
    BMPPISPIRALE();
};

// The product logo (160 x 112 pixels, 24 bits per pixel).
class BMPSCULPT : public QImage {
public:
    BMPSCULPT();
};

// The companion product's logo (160 x 112 pixels, 24 bits per pixel).
class BMPHONE : public QImage {
public:
    BMPHONE();
};
