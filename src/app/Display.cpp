// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Display.h"

#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace kelvaro::app {
namespace {

// Builds the QApplication while a temporary message handler stands in for the usual one. Ordinary
// messages are queued in a shared list under its mutex and go to the previous handler once the
// constructor has returned. A fatal message prints one line naming the display variables and ends
// the process at once, so the queue is then dropped.
struct HeldMessage {
    QtMsgType type;
    std::string category;
    QString text;
};

std::mutex heldMutex;
std::vector<HeldMessage> held;

// Names the displays the environment gives, as the platform plugins read them.
std::string DisplayFailureLine() {
    std::string named;
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(variable);
        // A variable that is set but empty counts as not set.
        if (value != nullptr && *value != '\0') {
            named += (named.empty() ? "" : ", ") + std::string(variable) + "=" + value;
        }
    }
    return "kelvaro: no display could be opened (" +
           (named.empty() ? std::string("neither DISPLAY nor WAYLAND_DISPLAY is set") : named) +
           ")\n";
}

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        const std::string line = DisplayFailureLine();
        std::fputs(line.c_str(), stderr);
        // _exit does not flush stdio, so this is done by hand.
        std::fflush(stderr);
        ::_exit(1);
    }
    const std::lock_guard lock(heldMutex);
    held.push_back({type, context.category != nullptr ? context.category : "", text});
}

} // namespace

std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv) {
    const QtMessageHandler previous = qInstallMessageHandler(HoldMessage);
    auto application = std::make_unique<QApplication>(argc, argv);
    // Restored before the list is locked: a message raised during the replay would otherwise reach
    // HoldMessage and lock the same mutex again.
    qInstallMessageHandler(previous);
    const std::lock_guard lock(heldMutex);
    for (const HeldMessage& message : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.c_str());
        previous(message.type, context, message.text);
    }
    held.clear();
    return application;
}

} // namespace kelvaro::app
