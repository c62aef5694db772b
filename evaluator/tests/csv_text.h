// Text files and CSV rows as the evaluator's tests read them: a file whole,
// and its lines split at every comma, empty fields (a trailing one
// included) kept and a \r before the line end dropped, as TrackEval writes
// pedestrian_detailed.csv.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::vector<std::vector<std::string>> csv_rows(const std::string &text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::vector<std::string> row;
        size_t at = 0;
        for (size_t end = line.find(','); end != std::string::npos; at = end + 1, end = line.find(',', at)) {
            row.push_back(line.substr(at, end - at));
        }
        row.push_back(line.substr(at));
        rows.push_back(row);
    }
    return rows;
}
