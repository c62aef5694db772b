// Saving, directory names, extension stripping and scene overlays with
// arbitrary prefixes, names, paths, images and scenes. Every file and
// directory the library may make lies inside one scratch directory made with
// mkdtemp and entered at start-up: fuzzed names lose every '/' and cannot be
// "." or "..", so no path can leave it. What an input makes is removed again
// before the next input.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "fuzz_common.h"
#include "scene/scene_build.h"
#include "sy_saver.h"

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

std::string scratch;

// A name that stays inside the scratch directory: no '/', no NUL, never
// empty, "." or "..".
std::string confined_name(FuzzedDataProvider &in, size_t max_length) {
    std::string name = in.ConsumeRandomLengthString(max_length);
    std::string clean;
    for (char c : name) {
        if (c != '/' && c != '\0') {
            clean.push_back(c);
        }
    }
    if (clean.empty() || clean == "." || clean == "..") {
        clean = "f" + clean;
    }
    return clean;
}

// Empties the scratch directory (one level deep: that is all the library
// makes in it), so inputs do not see each other's files.
void clear_scratch() {
    DIR *dir = opendir(".");
    if (dir == nullptr) {
        std::abort();
    }
    std::vector<std::string> names;
    while (const dirent *entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    closedir(dir);
    for (const std::string &name : names) {
        if (unlink(name.c_str()) != 0) {
            rmdir(name.c_str());
        }
    }
}

void fuzz_strip(FuzzedDataProvider &in) {
    // The library sees the text up to its first NUL.
    const std::string name = in.ConsumeRandomLengthString(80).c_str();
    char *stripped = sy_saver_strip_extension(name.c_str());
    check(stripped != nullptr);
    check(std::string(stripped) == name.substr(0, name.find('.')));
    std::free(stripped);
}

void fuzz_temp_dir(FuzzedDataProvider &in) {
    const std::string prefix = confined_name(in, 60);
    char *made = sy_saver_create_temp_dir(prefix.c_str());
    if (made != nullptr) {
        check(prefix.size() <= SY_SAVER_MAX_PREFIX);
        check(std::strncmp(made, prefix.c_str(), prefix.size()) == 0);
        struct stat info;
        check(stat(made, &info) == 0 && S_ISDIR(info.st_mode));
        rmdir(made);
        std::free(made);
    }
}

// A path in the scratch directory, in a directory that does not exist, or the
// scratch directory itself.
std::string any_path(FuzzedDataProvider &in) {
    switch (in.ConsumeIntegralInRange<int>(0, 5)) {
    case 0:
        return "missing/" + confined_name(in, 40);
    case 1:
        return scratch;
    default:
        return confined_name(in, 40);
    }
}

// Every sample of every plane, to show that a call left the image alone.
std::vector<uint8_t> snapshot(const ox_image *image) {
    std::vector<uint8_t> samples;
    for (int32_t plane = 0; plane < 3; ++plane) {
        int32_t stride = 0;
        const uint8_t *p = ox_image_read_pixels_c(image, plane, &stride);
        for (int32_t y = 0; p != nullptr && y < ox_image_get_height(image); ++y) {
            const uint8_t *row = p + static_cast<ptrdiff_t>(y) * stride;
            samples.insert(samples.end(), row, row + ox_image_get_width(image));
        }
    }
    return samples;
}

bool exists(const std::string &path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

bool savable(const ox_image *image) {
    const int32_t format = ox_image_get_format(image);
    return image != nullptr && format >= IMAGE_FORMAT_LUMA && format <= IMAGE_FORMAT_RGB;
}

void fuzz_save(FuzzedDataProvider &in) {
    ox_image *image = in.ConsumeIntegralInRange<int>(0, 9) == 0 ? nullptr : syfuzz::any_image(in, 64);
    const std::string path = any_path(in);
    const std::vector<uint8_t> before = snapshot(image);
    const bool existed = exists(path);
    const int32_t saved = sy_saver_to_disk(image, path.c_str());
    check(saved == 0 || saved == 1);
    check(savable(image) || saved == 0);
    // A refused image makes no file.
    check(savable(image) || existed || !exists(path));
    check(saved == 0 || exists(path));
    check(snapshot(image) == before);
    ox_image_delete(image);
}

scene *any_scene(FuzzedDataProvider &in) {
    const int32_t bits = in.ConsumeBool() ? in.ConsumeIntegralInRange<int32_t>(-1, 32) : in.ConsumeIntegral<int32_t>();
    scene *s = scene_create(bits);
    const int objects = in.ConsumeIntegralInRange<int>(0, 6);
    for (int k = 0; k < objects && s != nullptr; ++k) {
        const int32_t count = in.ConsumeIntegralInRange<int32_t>(0, 40);
        std::vector<sy_point> outline(static_cast<size_t>(count));
        for (sy_point &p : outline) {
            p.x = in.ConsumeIntegral<int16_t>();
            p.y = in.ConsumeIntegral<int16_t>();
        }
        const int32_t id = in.ConsumeIntegral<int32_t>();
        const int32_t mx = in.ConsumeIntegral<int32_t>(), my = in.ConsumeIntegral<int32_t>();
        check(scene_add_object(s, id, count > 0 ? outline.data() : nullptr, count, mx, my) == 0);
    }
    return s;
}

void fuzz_overlay(FuzzedDataProvider &in) {
    scene *s = any_scene(in);
    ox_image *image = in.ConsumeIntegralInRange<int>(0, 9) == 0 ? nullptr : syfuzz::any_image(in, 96);
    const std::string path = any_path(in);
    if (s != nullptr) {
        const std::vector<uint8_t> before = snapshot(image);
        const bool existed = exists(path);
        const int32_t saved = sy_saver_scene_to_disk(s, image, path.c_str());
        check(saved == 0 || saved == 1);
        check(savable(image) || saved == 0);
        check(savable(image) || existed || !exists(path));
        // The overlay is drawn on a copy; the caller's image stays as it was.
        check(snapshot(image) == before);
    }
    scene_delete(s);
    ox_image_delete(image);
}

void fuzz_scene_points(FuzzedDataProvider &in) {
    const int32_t count = in.ConsumeIntegralInRange<int32_t>(-1, 40);
    std::vector<sy_point> points(static_cast<size_t>(count > 0 ? count : 1));
    for (sy_point &p : points) {
        p.x = in.ConsumeIntegral<int16_t>();
        p.y = in.ConsumeIntegral<int16_t>();
    }
    const int32_t bits = in.ConsumeBool() ? in.ConsumeIntegralInRange<int32_t>(0, 31) : in.ConsumeIntegral<int32_t>();
    const int32_t width =
        in.ConsumeBool() ? in.ConsumeIntegralInRange<int32_t>(0, 2000) : in.ConsumeIntegral<int32_t>();
    const int32_t height =
        in.ConsumeBool() ? in.ConsumeIntegralInRange<int32_t>(0, 2000) : in.ConsumeIntegral<int32_t>();
    sy_polygon *polygon = sy_polygon_from_scene_points(points.data(), count, bits, width, height);
    check(count > 0 || polygon == nullptr);
    sy_polygon_delete(polygon);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/) {
    char pattern[] = "/tmp/sy-fuzz-saver-XXXXXX";
    if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) {
        std::perror("scratch directory");
        std::abort();
    }
    scratch = pattern;
    std::atexit([] {
        clear_scratch();
        if (chdir("/") == 0) {
            rmdir(scratch.c_str());
        }
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    syfuzz::start_input();
    FuzzedDataProvider in(data, size);
    for (int op = 0; op < 6 && in.remaining_bytes() > 0; ++op) {
        switch (in.ConsumeIntegralInRange<int>(0, 4)) {
        case 0:
            fuzz_strip(in);
            break;
        case 1:
            fuzz_temp_dir(in);
            break;
        case 2:
            fuzz_save(in);
            break;
        case 3:
            fuzz_overlay(in);
            break;
        default:
            fuzz_scene_points(in);
            break;
        }
    }
    clear_scratch();
    return 0;
}
