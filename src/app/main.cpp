// The program's entry.
#include "Startup.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication qtApplication(argc, argv);
    return kelvaro::app::RunProgram([] {});
}
