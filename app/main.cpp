// Lattisculpt: models NTv2 grid-shift files from identical points.
#include <QApplication>
#include <QMessageBox>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMessageBox::information(nullptr, QStringLiteral("Lattisculpt"),
                             QStringLiteral("The windows of Lattisculpt are not built yet."));
    return 0;
}
