#include "CalidrexDecla.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Calidrex"));
    InitializeDeclarations();
    const int rc = 0;
    FinalizeDeclarations();
    return rc;
}
