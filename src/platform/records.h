// Appending records to a log that must never hold part of one: a record is
// on the disk whole, or the log is as long as it was before.
#pragma once

#include <string>

namespace platform {

// Appends bytes to the file at path, created when missing, then makes it
// reach the disk (and the face's own storage). On failure the file is cut
// back to its old length, *error holds the reason and false is returned.
bool append_record(const char* path, const std::string& bytes, std::string* error);

}  // namespace platform
