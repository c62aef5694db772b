// Whole files as bytes, for the tests that compare what was saved.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

namespace sytest {

// The file's bytes; empty when it cannot be read.
inline std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the file's contents with these bytes.
inline void write_file(const std::string &path, const std::string &contents) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
}

} // namespace sytest
