// SPDX-License-Identifier: GPL-3.0-or-later
// The program's entry.
#include "app/CommandLine.h"
#include "app/CommandLineStep.h"
#include "app/Display.h"
#include "app/Startup.h"
#include "ui/toolkit/Layout.h"

#include <cstdio>

int main(int argc, char** argv) {
    // Taken before Qt looks at the command line, so that every word the program was given counts.
    const std::vector<std::string> arguments = kelvaro::app::ProgramArguments(argc, argv);
    // Answered before anything of Qt runs: no display is needed, and no window or start-up step
    // touches the user's files.
    const auto request = kelvaro::app::InformationRequestOf(arguments);
    if (request != kelvaro::app::InformationRequest::None) {
        return kelvaro::app::PrintInformation(request, stdout, stderr);
    }
    kelvaro::ui::Layout::PrepareScreenScaling();
    const auto qtApplication = kelvaro::app::MakeApplication(argc, argv);
    return kelvaro::app::RunProgram([&] { kelvaro::app::HandleCommandLine(arguments); });
}
