#pragma once
// Small helpers over byte strings shared by every layer: strict decimal
// reading, line ends, and the progress ticker of long byte loops.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/Exceptions.h"

namespace tolvane {

// Strict decimal reading of a 32-bit number: an optional sign and digits only;
// false for anything else, out-of-range values included.
bool ParseDecimal(std::string_view text, int& value);

// Every line feed not already preceded by a carriage return becomes CR LF.
std::string ToCrLf(std::string_view text);

// Long byte loops call their progress callback at most once per interval,
// never per byte.
constexpr size_t kProgressInterval = 64 * 1024;

class ProgressTicker {
 public:
  explicit ProgressTicker(const ProgressFn& fn) : fn_(fn) {}
  // Tells the ticker the loop is at byte i.
  void At(size_t i) {
    if (fn_ && i >= next_) {
      fn_();
      next_ = i + kProgressInterval;
    }
  }

 private:
  const ProgressFn& fn_;
  size_t next_ = kProgressInterval;
};

}  // namespace tolvane
