#include "formats/benchmark_datasets.h"

#include <filesystem>
#include <set>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "generator/formats/kitti.h"
#include "generator/formats/vis.h"
#include "generator/formats/whole_files.h"

namespace fs = std::filesystem;

namespace syr {
namespace {

bool ends_with_newline(const std::string &path) {
    char last = 0;
    return file_size(path) > 1 && read_tail(path, &last, 1) && last == '\n';
}

// The sequence's own file, which its whole-check has seen whole.
std::string own_file(const GatheredSequence &q, const char *name) {
    bool exists = false;
    std::string text = read_text(q.dir + "/" + name, exists);
    if (!exists) {
        throw std::runtime_error("'" + q.dir + "/" + name + "' cannot be read");
    }
    return text;
}

// A relative symbolic link at path to target, made beside it and renamed
// over whatever is there, so that it is never missing once made.
void replace_link(const std::string &path, const std::string &target) {
    const std::string temporary = parent_of(path) + "/." + base_name(path) + ".tmp-link";
    std::error_code ec;
    fs::remove(temporary, ec);
    fs::create_directory_symlink(target, temporary, ec);
    if (!ec) {
        fs::rename(temporary, path, ec);
    }
    if (ec) {
        fs::remove(temporary, ec);
        throw std::runtime_error("cannot link '" + path + "'");
    }
}

} // namespace

std::string kitti_tree_path(const DatasetTree &tree) {
    return tree.dir + "/kitti/evaluate_tracking.seqmap.training";
}

// The seqmap, and the labels and frames of each sequence that it names.
bool kitti_tree_whole(const std::string &path) {
    if (!ends_with_newline(path)) {
        return false;
    }
    bool exists = false;
    std::istringstream seqmap(read_text(path, exists));
    const std::string kitti = parent_of(path);
    for (std::string sequence, rest; seqmap >> sequence && std::getline(seqmap, rest);) {
        std::error_code ec;
        const std::string labels = kitti + "/label_02/";
        const std::string images = kitti + "/image_02/";
        if (file_size(labels + sequence + ".txt") < 0 || !fs::is_directory(images + sequence, ec)) {
            return false;
        }
    }
    return true;
}

void gather_kitti(const std::string &path, const DatasetTree &tree, const std::vector<GatheredSequence> &sequences,
                  const OutputSettings & /*settings*/) {
    const std::string kitti = parent_of(path);
    make_dir(kitti);
    make_dir(kitti + "/label_02");
    make_dir(kitti + "/image_02");
    const std::string label_dir = kitti + "/label_02/";
    const std::string image_dir = kitti + "/image_02/";
    const std::string train = "../../" + base_name(tree.train) + "/";
    std::string seqmap;
    for (const GatheredSequence &q : sequences) {
        const std::string k = kitti_sequence(q.id.index);
        const std::string labels = label_dir + k + ".txt";
        clear_temporaries(labels);
        write_whole(labels, own_file(q, kitti_labels_name));
        replace_link(image_dir + k, train + q.id.name + "/image_02/0000");
        seqmap += kitti_seqmap_line(q.id.index, q.scenario->frames);
    }
    write_whole(path, seqmap);
}

std::string bdd100k_tree_path(const DatasetTree &tree) {
    return tree.dir + "/bdd100k/" + tree.name + "-train";
}

bool bdd100k_tree_whole(const std::string &path) {
    // DIR/seqmaps/<NAME>-train.txt: "name", then a sequence a line.
    bool exists = false;
    std::istringstream seqmap(read_text(parent_of(parent_of(path)) + "/seqmaps/" + base_name(path) + ".txt", exists));
    std::set<std::string> expected;
    std::string line;
    for (std::getline(seqmap, line); std::getline(seqmap, line);) {
        expected.insert(line + ".json");
    }
    const std::vector<std::string> entries = directory_entries(path);
    if (!exists || expected.empty() || std::set<std::string>(entries.begin(), entries.end()) != expected) {
        return false;
    }
    for (const std::string &e : expected) {
        char tail[2] = {};
        if (!read_tail(std::string(path).append("/").append(e), tail, 2) || tail[0] != ']' || tail[1] != '\n') {
            return false;
        }
    }
    return true;
}

void gather_bdd100k(const std::string &path, const DatasetTree & /*tree*/,
                    const std::vector<GatheredSequence> &sequences, const OutputSettings & /*settings*/) {
    make_dir(parent_of(path));
    make_dir(path);
    for (const GatheredSequence &q : sequences) {
        const std::string file = path + "/" + q.id.name + ".json";
        clear_temporaries(file);
        write_whole(file, own_file(q, bdd100k_labels_name));
    }
}

std::string vis_tree_path(const DatasetTree &tree) {
    return tree.dir + "/annotations/" + tree.name + "-vis.json";
}

bool vis_tree_whole(const std::string &path) {
    bool exists = false;
    return read_head(path, 11, exists) == "{\"videos\":[" && ends_with_newline(path);
}

void gather_vis(const std::string &path, const DatasetTree & /*tree*/, const std::vector<GatheredSequence> &sequences,
                const OutputSettings & /*settings*/) {
    std::vector<std::pair<std::string, std::string>> parts;
    parts.reserve(sequences.size());
    for (const GatheredSequence &q : sequences) {
        parts.emplace_back(q.id.name, own_file(q, vis_instances_name));
    }
    make_dir(parent_of(path));
    write_whole(path, merge_vis(parts));
}

} // namespace syr
