/*
 * Works out where each pixel of a frame goes in the next one. object_steps() notes each object's
 * corner in the scene and its scale in both frames; frame_flow() looks up the object under each
 * pixel and turns its step into image motion.
 */
#include "generator/truth/flow.h"

#include "generator/frames/sequence.h"
#include "generator/scene/camera.h"
#include "generator/scene/scenario.h"

namespace syr {
CameraOffset camera_offset(const Scenario &scenario, int32_t frame) {
    const CameraState c = camera_at(scenario, frame);
    return {c.dx, c.dy};
}

std::vector<ObjectStep> object_steps(const FrameObjects &objects) {
    std::vector<ObjectStep> out(objects.size());
    const int32_t frame = objects.frame();
    // The drawings and their motion ahead are in the image, the camera's
    // move included; the steps are in the scene.
    const CameraOffset now = camera_offset(objects.scenario(), frame);
    const CameraOffset next = camera_offset(objects.scenario(), frame + 1);
    for (size_t k = 0; k < objects.size(); ++k) {
        const Object &o = objects.scenario().objects[k];
        ObjectStep &s = out[k];
        int16_t x = 0;
        int16_t y = 0;
        objects.drawn(k).get_topleft(x, y);
        int32_t dx = 0;
        int32_t dy = 0;
        objects.motion_ahead(k, 1, dx, dy);
        // Adding the camera's offset takes an image position into the scene; each frame needs its
        // own offset, as the camera may have moved between them.
        s.x0 = x + now.x;
        s.y0 = y + now.y;
        s.x1 = x + dx + next.x;
        s.y1 = y + dy + next.y;
        // A growing object keeps its top-left corner as it scales.
        if (o.scale_rate != 0.0f) {
            s.scale0 = scale_at(o, frame);
            s.scale1 = scale_at(o, frame + 1);
        }
    }
    return out;
}

void frame_flow(const LabelPlane &labels, const std::vector<ObjectStep> &steps, CameraOffset now, CameraOffset next,
                std::vector<float> &uv) {
    const int32_t w = labels.width;
    const int32_t h = labels.height;
    uv.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 2);
    // The background stands still in the scene, so it moves against the camera: an offset going
    // from 3 to 5 gives -2.
    const auto bu = static_cast<float>(now.x - next.x);
    const auto bv = static_cast<float>(now.y - next.y);
    float *out = uv.data();
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x, out += 2) {
            const uint16_t id = labels.at(x, y);
            // Label 0 is background and label k belongs to steps[k - 1]; a label beyond the list
            // moves as background.
            if (id == 0 || id > steps.size()) {
                out[0] = bu;
                out[1] = bv;
                continue;
            }
            const ObjectStep &s = steps[id - 1];
            const double r = static_cast<double>(s.scale1) / static_cast<double>(s.scale0);
            // The pixel's distance from the corner grows with the object. With the camera at 0,
            // pixel 12, corner 10 going to 11 and scale ratio 1.5, the distance 2 becomes 3, so
            // the pixel lands on 14 and the flow is 2.
            const double ux = static_cast<double>(x + now.x - s.x0) * r;
            const double uy = static_cast<double>(y + now.y - s.y0) * r;
            out[0] = static_cast<float>(static_cast<double>(s.x1 - next.x - x) + ux);
            out[1] = static_cast<float>(static_cast<double>(s.y1 - next.y - y) + uy);
        }
    }
}

} // namespace syr
