// Appending records to a log that must never hold part of one: what one
// append brings is on the disk whole, or the log is as it was before.
#pragma once

#include <string>

namespace platform {

// Appends bytes to the file at path, created when missing, then makes them
// reach the disk (and the face's own storage). Copies of the program that
// append to the same log at once take turns: each append is whole, and a
// failed one removes nothing but its own bytes. A device (/dev/null, a full
// one) takes the bytes as they come; a pipe is refused, as nobody may be
// reading it. On failure *error holds the reason and false is returned.
bool append_record(const char* path, const std::string& bytes, std::string* error);

// The path as the user can find it: relative ones from the current folder.
std::string full_path(const char* path);

}  // namespace platform
