#pragma once
// CUPS's option text (the filter's fifth argument, "name=value name2='a b' flag noflag"), read the way CUPS's
// own filters read it, without loading libcups for it: a filter job that needs nothing else of libcups does
// not pay for it and the TLS, Kerberos and Avahi libraries it loads in turn.

#include <optional>
#include <string>
#include <string_view>

namespace filter {

// The value the option text gives the name (compared without regard to case; the last setting wins): a
// value as written, less its quotes and escaping backslashes; "true" for a bare name, "false" for "no" and
// the name; nothing when the text does not name it.
std::optional<std::string> cupsOptionValue(std::string_view options, std::string_view name);

} // namespace filter
