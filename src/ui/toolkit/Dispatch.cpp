// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/toolkit/Dispatch.h"

#include "base/Error.h"
#include "ui/toolkit/MessageBox.h"

#include <new>

namespace kelvaro::ui {
namespace {

// How many handlers are running inside one another without a message loop between them.
int runningHandlers = 0;

// Counts one handler for the length of a scope; the destructor lowers the count also when an
// exception leaves the handler.
class RunningHandler {
public:
    RunningHandler() { ++runningHandlers; }
    ~RunningHandler() { --runningHandlers; }
};

} // namespace

QString ErrorMessage(const std::exception& error) {
    if (const auto* own = dynamic_cast<const kelvaro::Error*>(&error)) {
        return QString::fromStdString(own->Text());
    }
    return QString::fromStdString(error.what());
}

void Dispatch(const std::function<void()>& handler) {
    // There is no try on this path: when a handler writes an edit whose OnChange throws, the count
    // is already 1 and the error passes up to the outer call.
    if (runningHandlers > 0) {
        RunningHandler running;
        handler();
        return;
    }
    try {
        // Destroyed before a catch block runs, so the count is back at 0 when the message box
        // opens.
        RunningHandler running;
        handler();
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so it has to be caught first to get this text.
        ShowMessage(QStringLiteral("Out of memory"));
    } catch (const std::exception& error) {
        ShowMessage(ErrorMessage(error));
    }
}

// With 2 handlers running, the count goes from 2 to 0, so the next Dispatch catches errors itself;
// the destructor puts the 2 back.
QueuedEvents::QueuedEvents() : outerDepth_(runningHandlers) {
    runningHandlers = 0;
}

QueuedEvents::~QueuedEvents() {
    runningHandlers = outerDepth_;
}

} // namespace kelvaro::ui
