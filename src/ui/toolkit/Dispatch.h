// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <exception>
#include <functional>

namespace kelvaro::ui {

// The message an error shows: the program's own errors in full, whatever bytes they hold.
QString ErrorMessage(const std::exception& error);

// Runs one event handler. An error that leaves it ends the handler only: its message is shown in
// a message box captioned with the application title, and the program goes on with the state
// the handler left. Every handler of the windows is run through here.
//
// An event that a handler causes itself, such as the OnChange of an edit it writes into, runs
// inside that handler: its error travels on to the handler that caused it and ends that one
// too, so one box is shown where the outermost handler stands. Events taken from the queue
// inside a handler (the waits' message processing, a modal box) start afresh.
void Dispatch(const std::function<void()>& handler);

// For its lifetime, events are taken from the queue inside the current handler: the handlers
// they run are outermost again. The waits and the modal boxes and dialogs hold one.
class QueuedEvents {
public:
    QueuedEvents();
    ~QueuedEvents();
    QueuedEvents(const QueuedEvents&) = delete;
    QueuedEvents& operator=(const QueuedEvents&) = delete;

private:
    int outerDepth_;
};

} // namespace kelvaro::ui
