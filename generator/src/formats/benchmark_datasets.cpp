/*
 * Gathers the finished sequences of a dataset into the trees that KITTI, BDD100K and VIS
 * evaluators read. Each format has three functions: one names the path that stands for the tree,
 * one tells whether what is there is whole, and one makes it. KITTI and BDD100K trees consist of
 * relative links into the training folder, so they hold only as long as the folders keep their
 * places to each other; VIS is a merged file of its own. The checks compare link targets as text,
 * so they must change together with the gathering.
 */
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

// The target of the symbolic link at path, "" for none.
std::string link_target(const std::string &path) {
    // A missing path and one that is no link both give "", which matches no expected target.
    std::error_code ec;
    const fs::path target = fs::read_symlink(path, ec);
    return ec ? std::string() : target.string();
}

bool ends_with_newline(const std::string &path) {
    char last = 0;
    // A file of one byte does not count, even if that byte is a newline.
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
// over whatever is there, so that it is never missing once made: the trees
// link to the sequences' files rather than copy them, and take no room.
void replace_link(const std::string &path, const std::string &target) {
    const std::string temporary = parent_of(path) + "/." + base_name(path) + ".tmp-link";
    std::error_code ec;
    // A link left by an interrupted run would make create_symlink() fail.
    fs::remove(temporary, ec);
    fs::create_symlink(target, temporary, ec);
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

// The seqmap, and for each sequence that it names the links to its labels
// and frames, both into one sequence's directory, and there.
bool kitti_tree_whole(const std::string &path) {
    if (!ends_with_newline(path)) {
        return false;
    }
    bool exists = false;
    std::istringstream seqmap(read_text(path, exists));
    const std::string labels = parent_of(path) + "/label_02/";
    const std::string images = parent_of(path) + "/image_02/";
    const std::string frames_dir = "/image_02/0000";
    // Takes the first word of each line as the sequence and drops the rest of the line.
    for (std::string sequence, rest; seqmap >> sequence && std::getline(seqmap, rest);) {
        const std::string frames = link_target(images + sequence);
        std::error_code ec;
        // The frames' link gives the sequence's directory, from which the labels' target follows:
        // "../../d-train/a/image_02/0000" asks for "../../d-train/a/label_02/0000.txt". The <=
        // refuses a target with no directory before the ending.
        if (frames.size() <= frames_dir.size() ||
            frames.compare(frames.size() - frames_dir.size(), frames_dir.size(), frames_dir) != 0 ||
            link_target(labels + sequence + ".txt") !=
                frames.substr(0, frames.size() - frames_dir.size()) + "/" + kitti_labels_name ||
            file_size(labels + sequence + ".txt") < 0 || !fs::is_directory(images + sequence, ec)) {
            return false;
        }
    }
    return true;
}

void gather_kitti(const std::string &path, const DatasetTree &tree, const std::vector<GatheredSequence> &sequences,
                  const OutputSettings & /*settings*/) {
    const std::string kitti = parent_of(path);
    // Parents come first, and the folders must exist before links are made in them.
    make_dir(kitti);
    make_dir(kitti + "/label_02");
    make_dir(kitti + "/image_02");
    const std::string label_dir = kitti + "/label_02/";
    const std::string image_dir = kitti + "/image_02/";
    // A relative link is resolved from the folder that holds it, and both label_02 and image_02
    // lie two levels below the dataset's directory.
    const std::string train = "../../" + base_name(tree.train) + "/";
    std::string seqmap;
    for (const GatheredSequence &q : sequences) {
        const std::string k = kitti_sequence(q.id.index);
        replace_link(label_dir + k + ".txt", train + q.id.name + "/" + kitti_labels_name);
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
    // The first getline() drops the heading line.
    for (std::getline(seqmap, line); std::getline(seqmap, line);) {
        expected.insert(line + ".json");
    }
    const std::vector<std::string> entries = directory_entries(path);
    // Comparing sets catches a missing file as well as a stray one. An empty seqmap is never
    // whole, or an empty folder would pass for a finished tree.
    if (!exists || expected.empty() || std::set<std::string>(entries.begin(), entries.end()) != expected) {
        return false;
    }
    const std::string train = "../../" + base_name(path) + "/";
    for (const std::string &e : expected) {
        const std::string file = std::string(path).append("/").append(e);
        // 5 is the length of ".json".
        const std::string sequence = e.substr(0, e.size() - 5);
        char tail[2] = {};
        // The last two bytes are read through the link, so a link whose target is gone or cut
        // short fails here.
        if (link_target(file) != train + sequence + "/" + bdd100k_labels_name || !read_tail(file, tail, 2) ||
            tail[0] != ']' || tail[1] != '\n') {
            return false;
        }
    }
    return true;
}

void gather_bdd100k(const std::string &path, const DatasetTree &tree, const std::vector<GatheredSequence> &sequences,
                    const OutputSettings & /*settings*/) {
    make_dir(parent_of(path));
    make_dir(path);
    // The folder is the split as the evaluators read it: every file in it
    // is a sequence's, so nothing else may stay.
    std::set<std::string> names;
    for (const GatheredSequence &q : sequences) {
        names.insert(q.id.name + ".json");
    }
    std::error_code ec;
    // Strays are noted first and removed after the walk, so that the folder does not change while
    // it is read. Entries with an expected name stay, and replace_link() renames over them.
    std::vector<fs::path> strays;
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        if (names.count(it->path().filename().string()) == 0) {
            strays.push_back(it->path());
        }
    }
    for (const fs::path &p : strays) {
        fs::remove_all(p, ec);
    }
    const std::string train = "../../" + base_name(tree.train) + "/";
    for (const GatheredSequence &q : sequences) {
        replace_link(path + "/" + q.id.name + ".json", train + q.id.name + "/" + bdd100k_labels_name);
    }
}

std::string vis_tree_path(const DatasetTree &tree) {
    return tree.dir + "/annotations/" + tree.name + "-vis.json";
}

bool vis_tree_whole(const std::string &path) {
    bool exists = false;
    // 11 is the length of the opening text compared with. Only the two ends are looked at; the
    // JSON between them is not parsed.
    return read_head(path, 11, exists) == "{\"videos\":[" && ends_with_newline(path);
}

void gather_vis(const std::string &path, const DatasetTree & /*tree*/, const std::vector<GatheredSequence> &sequences,
                const OutputSettings & /*settings*/) {
    // All parts are read before anything is written, so a sequence that cannot be read throws and
    // leaves an earlier merged file as it was.
    std::vector<std::pair<std::string, std::string>> parts;
    parts.reserve(sequences.size());
    for (const GatheredSequence &q : sequences) {
        parts.emplace_back(q.id.name, own_file(q, vis_instances_name));
    }
    make_dir(parent_of(path));
    write_whole(path, merge_vis(parts));
}

} // namespace syr
