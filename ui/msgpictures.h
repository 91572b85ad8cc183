// The pictures of the three message popups, 64 x 64 pixels on white:
// BMPFEHLER a red devil with a trident (errors), BMPERFOLG an orange
// thumbs-up hand (successes), BMPHINWEIS a pale yellow hand with a raised
// index finger (hints). Drawn once per construction.
#pragma once

#include <QImage>

class BMPFEHLER : public QImage {
public:
    BMPFEHLER();
};

class BMPERFOLG : public QImage {
public:
    BMPERFOLG();
};

class BMPHINWEIS : public QImage {
public:
    BMPHINWEIS();
};
