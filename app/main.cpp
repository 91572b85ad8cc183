// Lattisculpt: models NTv2 grid-shift files from identical points.
#include "app/firstpaint.h"
#include "app/services.h"
#include "app/startup.h"
#include "lib/process.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    lsx::setUpProcess();
    QApplication app(argc, argv);
    exitAtFirstPaintIfAsked(app);
    QtAppServices services;
    return START(services, StartEnvironment::fromProcess());
}
