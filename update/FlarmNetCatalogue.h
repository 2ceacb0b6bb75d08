#pragma once

#include <string>

namespace pelto {

// The latest FlarmNet file name: the 12 characters after the first "<a href=\"" of the
// FlarmNet download page. Empty when the page cannot be fetched, holds no link, or names
// a file that could leave its folder.
std::string GetLatestFlarmFile();

// The same, from a page already fetched.
std::string FlarmFileFromPage(const std::string& Page);

} // namespace pelto
