#pragma once
// The text of a system error number for the user: Japanese, UTF-8.
#include <string>

namespace tolvane {

// The C library's Japanese text when it has one (a Japanese locale is
// installed), otherwise our own Japanese text for the common numbers, and
// for the rest a Japanese lead-in with the number and the C library's text.
std::string SystemErrorText(int err);

}  // namespace tolvane
