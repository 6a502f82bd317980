// The program's entry.
#include "app/CommandLine.h"
#include "app/CommandLineStep.h"
#include "app/Startup.h"
#include "ui/toolkit/Layout.h"

#include <QApplication>

int main(int argc, char** argv) {
    // Taken before Qt looks at the command line, so that every word the program was given counts.
    const std::vector<std::string> arguments = kelvaro::app::ProgramArguments(argc, argv);
    kelvaro::ui::Layout::PrepareScreenScaling();
    QApplication qtApplication(argc, argv);
    return kelvaro::app::RunProgram([&] { kelvaro::app::HandleCommandLine(arguments); });
}
