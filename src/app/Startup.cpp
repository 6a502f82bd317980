// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Startup.h"

#include "ui/Application.h"
#include "ui/ProgramIcon.h"
#include "ui/toolkit/Dispatch.h"
#include "ui/toolkit/MessageBox.h"

#include <QApplication>
#include <exception>
#include <memory>

namespace kelvaro::app {

// Runs the start-up steps in order under one error guard, and enters the message loop, outside
// that guard, only when all of them have succeeded.
int RunProgram(const std::function<void()>& handleCommandLine) {
    // Declared outside the try block, so that windows already made still exist while the error box
    // is shown.
    std::unique_ptr<ui::Application> application;
    try {
        QApplication::setWindowIcon(ui::ProgramIcon());
        application = std::make_unique<ui::Application>();
        application->CreateForms();
        handleCommandLine();
    } catch (const std::exception& error) {
        ui::CaptionedMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"),
                                    ui::ErrorMessage(error), QMessageBox::Ok);
        box.exec();
        return 1;
    }
    return application->Run();
}

} // namespace kelvaro::app
