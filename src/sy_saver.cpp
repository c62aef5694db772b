// Saving images to files, time-stamped output directories and names without
// extensions. This is the one family that talks to the file system, and the
// one that explains its failures in words, through the logger library.
#include <sys/stat.h>
#include <sys/types.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/logger.h"
#include "platform/vision.h"
#include "sy_color.h"
#include "sy_export_p.h"
#include "sy_saver.h"

// One error report: level -2, this file, the function, the line of the
// report itself, the message and its arguments; made only when the logger's
// level lets it through, and followed by a backtrace when one is asked for.
// A macro rather than a function, so that __LINE__ is the report's own line
// and the arguments reach the variadic reporter unchanged.
#define SAVER_REPORT(function, ...)                                                                                    \
    do {                                                                                                               \
        if (logger_level >= -2) {                                                                                      \
            logger_reporter(-2, logger_strip(__FILE__), function, __LINE__, __VA_ARGS__);                              \
            const int32_t saver_depth = logger_backtrace;                                                              \
            if (saver_depth > 0) {                                                                                     \
                logger_backtrace_stderr(saver_depth);                                                                  \
            }                                                                                                          \
        }                                                                                                              \
    } while (0)

namespace {

// Flags and reserved argument of the image library's deep copy.
constexpr int32_t kCopyFlags = 256;
// The longest prefix a directory name may start with, and the size of the
// name block: prefix (50) + time text (24) + terminating zero fit with room.
constexpr int32_t kMaxPrefix = 50;
constexpr std::size_t kNameBlock = 100;
constexpr std::size_t kTimeBlock = 100;

// A path as a report shows it: "%s" must never be handed a null pointer.
const char *shown(const char *path) noexcept {
    return path != nullptr ? path : "(null)";
}

// The image the file receives: luma stays luma, everything else becomes RGB.
// Null when the image library or the conversion cannot make it.
ox_image *image_to_write(const ox_image *image, int32_t format) noexcept {
    switch (format) {
    case IMAGE_FORMAT_LUMA:
    case IMAGE_FORMAT_RGB:
        return ox_image_copy(image, kCopyFlags, nullptr);
    case IMAGE_FORMAT_YC:
        return sy_color_yc2rgb(image);
    case IMAGE_FORMAT_FIELD:
        return sy_color_field2rgb(image);
    default:
        return nullptr;
    }
}

bool format_supported(int32_t format) noexcept {
    return format == IMAGE_FORMAT_LUMA || format == IMAGE_FORMAT_RGB || format == IMAGE_FORMAT_YC ||
           format == IMAGE_FORMAT_FIELD;
}

} // namespace

SY_EXPORT int32_t sy_saver_to_disk(const ox_image *image, const char *path) noexcept {
    if (image == nullptr) {
        SAVER_REPORT("sy_saver_to_disk", "Can't save file '%s'. Image is %p.", shown(path),
                     static_cast<const void *>(image));
        return 0;
    }
    const int32_t format = ox_image_get_format(image);
    if (!format_supported(format)) {
        SAVER_REPORT("sy_saver_to_disk", "Image format (%d) not supported.", static_cast<int>(format));
        return 0;
    }
    // Made before the file is opened: when there is nothing to write, an
    // existing file at the path must not be truncated for nothing.
    ox_image *output = image_to_write(image, format);
    if (output == nullptr) {
        SAVER_REPORT("sy_saver_to_disk", "Can't convert image for file '%s'.", shown(path));
        return 0;
    }
    std::FILE *stream = path != nullptr ? std::fopen(path, "w") : nullptr;
    if (stream == nullptr) {
        SAVER_REPORT("sy_saver_to_disk", "Can't open file \"%s\" for writing.", shown(path));
        ox_image_delete(output);
        return 0;
    }
    // A full disk or a failing device shows in the writer's result, in the
    // stream's error flag, or only when the last buffer goes out at fclose:
    // any of the three makes the save a failure.
    const bool written = ox_file_write(stream, output) == 0;
    const bool stream_ok = std::ferror(stream) == 0;
    const bool closed = std::fclose(stream) == 0;
    ox_image_delete(output);
    if (!written || !stream_ok || !closed) {
        SAVER_REPORT("sy_saver_to_disk", "Can't write file \"%s\".", shown(path));
        return 0;
    }
    return 1;
}

SY_EXPORT char *sy_saver_create_temp_dir(const char *prefix) noexcept {
    if (prefix == nullptr) {
        return nullptr;
    }
    const std::size_t prefix_length = std::strlen(prefix);
    if (prefix_length > static_cast<std::size_t>(kMaxPrefix)) {
        SAVER_REPORT("sy_saver_create_temp_dir", "Prefix (%s) is too long. Max allowed length is %d.", prefix,
                     static_cast<int>(kMaxPrefix));
        return nullptr;
    }
    char *name = static_cast<char *>(std::malloc(kNameBlock));
    if (name == nullptr) {
        return nullptr;
    }
    std::memcpy(name, prefix, prefix_length + 1);

    char *text = static_cast<char *>(std::malloc(kTimeBlock));
    if (text == nullptr) {
        std::free(name);
        return nullptr;
    }
    const std::time_t now = std::time(nullptr);
    // ctime_r fails for a time it cannot render (a year beyond its range). The
    // text is also bounded here, so that an unexpected rendering can never
    // run past either block.
    std::size_t text_length = 0;
    if (ctime_r(&now, text) != nullptr) {
        text_length = strnlen(text, kTimeBlock);
    }
    if (text_length == 0 || text_length == kTimeBlock || prefix_length + text_length > kNameBlock) {
        SAVER_REPORT("sy_saver_create_temp_dir", "Can't render the current time for prefix '%s'.", prefix);
        std::free(text);
        std::free(name);
        return nullptr;
    }
    // "Thu Jan  1 00:00:00 1970\n" becomes "Thu_Jan__1_00_00_00_1970": every
    // ':' and white space turned into '_', then the former newline dropped.
    for (std::size_t i = 0; i < text_length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ':' || std::isspace(c) != 0) {
            text[i] = '_';
        }
    }
    text[text_length - 1] = '\0';
    std::memcpy(name + prefix_length, text, text_length);
    std::free(text);

    if (mkdir(name, 0755) != 0) {
        SAVER_REPORT("sy_saver_create_temp_dir", "mkdir failed for '%s'", name);
        std::free(name);
        return nullptr;
    }
    return name;
}

SY_EXPORT char *sy_saver_strip_extension(const char *name) noexcept {
    if (name == nullptr) {
        return nullptr;
    }
    const std::size_t length = std::strlen(name);
    char *copy = static_cast<char *>(std::malloc(length + 1));
    if (copy == nullptr) {
        return nullptr;
    }
    std::memcpy(copy, name, length + 1);
    // The first '.', not the last: "frame.0001.png" gives "frame".
    const char *dot = std::strchr(name, '.');
    if (dot != nullptr) {
        copy[dot - name] = '\0';
    }
    return copy;
}

// The exported names of the functions the library also calls itself
// (sy_self_calls_p.h).
SY_EXPORT_ALIAS(sy_saver_to_disk);
