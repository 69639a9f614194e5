#include "app/wiring.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    WireSubsystems();
    return 0;
}
