#pragma once
// Replaces one of the core's installable services (the exception display,
// the clipboard, the question before a database file is made, the
// spreadsheet factory, ...) for a scope: each setter returns the service it
// replaces, and the guard puts that one back when the scope ends, however it
// ends. Tests use it instead of resetting a service by hand.
#include <utility>

namespace tolvane {

template <typename Service>
class ScopedOverride {
 public:
  using Setter = Service (*)(Service);
  ScopedOverride(Setter set, Service service) : set_(set), previous_(set(std::move(service))) {}
  ~ScopedOverride() { set_(std::move(previous_)); }
  ScopedOverride(const ScopedOverride&) = delete;
  ScopedOverride& operator=(const ScopedOverride&) = delete;

 private:
  Setter set_;
  Service previous_;
};

// The service's type is the setter's: ScopedOverride guard(SetClipboard, &mine).
template <typename Service, typename Given>
ScopedOverride(Service (*)(Service), Given&&) -> ScopedOverride<Service>;

}  // namespace tolvane
