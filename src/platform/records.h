// Appending records to a log that must never hold part of one: what one
// append brings is on the disk whole, or the log is as it was before.
#pragma once

#include <string>

namespace platform {

// How an append went.
enum AppendResult { Appended, AppendWaiting, AppendFailed };

// Appends bytes to the file at path, created when missing, then makes them
// reach the disk (and the face's own storage). Copies of the program that
// append to the same log at once take turns: each append is whole, and a
// failed one removes nothing but its own bytes. A device (/dev/null, a full
// one) takes the bytes as they come; a pipe is refused, as nobody may be
// reading it. On failure *error holds the reason and false is returned.
// A log another program holds locked is waited for: while a face is open as
// finish_append does, with none for a few seconds, after which it fails.
bool append_record(const char* path, const std::string& bytes, std::string* error);

// As append_record, for a game whose screens go on meanwhile: a log another
// program holds locked, while a face is open, holds nothing up. The bytes
// then wait for the lock (AppendWaiting), a note over the picture says so
// (pause.h), and delay_appending or finish_append append them.
AppendResult start_append(const char* path, const std::string& bytes, std::string* error);

// As delay(): waits the given milliseconds, meanwhile appending the bytes
// that wait as soon as the log's lock is free. AppendWaiting while it is
// still held.
AppendResult delay_appending(unsigned milliseconds, std::string* error);

// Waits for as long as the log's lock is held and appends the bytes that
// wait; Appended at once when none do.
//
// These waits go through the face, which goes on repainting. The window
// closed or a signal that ends the program meanwhile ends it at once: the
// bytes that wait are lost (end_if_append_waits).
AppendResult finish_append(std::string* error);

// True while bytes wait for the log's lock: the note the faces show.
bool append_waits();

// For a face about to end the program, once it has closed, because the
// user closed its window (by_user) or a signal said so: bytes that wait for
// the log's lock are lost, and that is said on standard error (and, for
// the user, in a message box: message.h) before the program ends with
// status 1. Returns when none wait.
void end_if_append_waits(bool by_user);

// The path as the user can find it: relative ones from the current folder.
std::string full_path(const char* path);

}  // namespace platform
