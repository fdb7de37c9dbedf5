#pragma once
// A modal warning with a single OK button; without a desktop the text goes to stderr.
#include <string>

namespace cm {

void messageBox(const std::string& caption, const std::string& text);

}  // namespace cm
