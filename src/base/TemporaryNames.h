// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace kelvaro {

// The hidden names that AtomicFileWriter gives its files before they take the target's place:
// ".kelvaro-PID-START-N.tmp", where PID is the id of the process that made it, START that
// process's start time (in clock ticks after boot, field 22 of /proc/PID/stat), which tells it
// from a later process given the same id, and N counts the names the process has made. A writer
// also holds a lock (flock) on its file for as long as it has it open.
//
// A process killed between naming its file and renaming it leaves the file behind; the next
// writer into the same folder removes it, once it is sure the file's maker is gone: no process
// has the id, or the one that has it started at another time, and no process holds the lock.
// The lock covers a writer that the ids cannot vouch for (one in another process namespace, that
// sees other ids); the ids cover a file system without locks. A file of a writer still at work
// is never removed, nor any name of another form.

// A name in `folder` that this process has not made before.
std::string TemporaryNameIn(const std::string& folder);

// Marks the open file `fd` as a live writer's while it stays open. Where the file system has no
// locks the ids alone tell.
void HoldWhileWriting(int fd) noexcept;

// Removes the leftovers of ended processes from `folder`. What cannot be looked at or removed
// stays where it is; nothing is reported.
void RemoveLeftoversIn(const std::string& folder) noexcept;

} // namespace kelvaro
