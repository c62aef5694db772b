// Bad input: what every reader and check of the core throws.
#pragma once

#include <stdexcept>

namespace syr {

// Bad input, with the exit status that it calls for. The text is one line
// and names the option or the field at fault.
struct InputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace syr
