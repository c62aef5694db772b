// A file of the run that could not be written. The file is named relative
// to the output directory, whose final name is known only once the run ends.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace syr {

struct OutputError : std::runtime_error {
    OutputError(std::string file_name, const std::string &reason)
        : std::runtime_error(reason), file(std::move(file_name)) {}
    std::string file;
};

} // namespace syr
