// The site folder the server serves at "/": a request's path to a file in
// that folder and nowhere else. Paths are taken apart before any file is
// opened: ".." and names beginning with a dot are refused, and every folder
// and file on the way is opened from the one before without following a
// symbolic link, so that no link leads out.
#pragma once

#include <string>

struct SiteFile {
    int fd;
    long long size;
    std::string type;  // Content-Type
};

// Opens the folder for the program's life; false, with the reason, when it
// is none.
bool open_site(const std::string& folder, int* folder_fd, std::string* why);

// The HTTP status for a request target (its query cut off): 200 with *file
// open (the caller closes file->fd), 404 for no such file (a link, a
// device, a hidden name), 400 for a path that is not one.
int find_site_file(int folder_fd, const std::string& target, SiteFile* file);

// The Content-Type for a file's name, by its extension.
std::string content_type(const std::string& name);
