// What a finished run says on standard output: one line for people, or one
// JSON object for programs (the way to learn where the output went).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace syr {

struct Summary {
    std::string directory;
    int32_t frames = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool luma = false;
    double seconds = 0.0;
    // Kind of file and its name relative to the directory.
    std::vector<std::pair<std::string, std::string>> files;
    // stats_json() of the run's ground truth.
    std::string stats;
};

std::string summary_line(const Summary &summary);
std::string summary_json(const Summary &summary);

} // namespace syr
