// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace kelvaro {

// The threads worth starting for a parallel fill: the machine's thread count, but no more than
// the processors this process may run on (as taskset or a container restrict it): more threads
// than that only take turns, and the chunks wait for each other in order.
unsigned WorkerThreads();

} // namespace kelvaro
