/*
 * Records pixel writes in one log shared by the whole program, then forwards them to the image
 * library.
 */
#include "pixel_writes.h"

#include "interpose.h"
#include "platform/vision.h"

namespace sytest {

PixelWriteLog &pixel_write_log() {
    // Built on first use, so the log exists however early a write arrives.
    static PixelWriteLog log;
    return log;
}

} // namespace sytest

extern "C" __attribute__((visibility("default"))) int32_t
ox_image_set_pixel_c(ox_image *image, int32_t plane, int32_t x, int32_t y, int32_t value) PLATFORM_NOEXCEPT {
    using Fn = int32_t (*)(ox_image *, int32_t, int32_t, int32_t, int32_t);
    static const Fn next = sytest::next_definition<Fn>("ox_image_set_pixel_c");
    sytest::PixelWriteLog &log = sytest::pixel_write_log();
    if (log.on) {
        log.writes.push_back({plane, x, y, value});
        // While a stamp function is set, stamps grows in step with writes.
        if (log.stamp != nullptr) {
            log.stamps.push_back(log.stamp());
        }
    }
    return next(image, plane, x, y, value);
}
