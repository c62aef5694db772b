/*
 * Turns each truth record into a region-of-interest meta on the buffer: box and id go in the meta
 * itself, visibility and pixel counts in a structure attached to it.
 */
#include "frame_metas.h"

#include <gst/video/gstvideometa.h>

namespace sygst {

void attach_truth(GstBuffer *buffer, const std::vector<syr::Truth> &truth) {
    // A quark is interned once for the process, from any thread.
    const GQuark roi_type = g_quark_from_static_string("object");
    for (const syr::Truth &t : truth) {
        GstVideoRegionOfInterestMeta *meta = gst_buffer_add_video_region_of_interest_meta_id(
            buffer, roi_type, static_cast<guint>(t.left), static_cast<guint>(t.top), static_cast<guint>(t.width),
            static_cast<guint>(t.height));
        // A meta that cannot be added costs only its own object; the loop goes on.
        if (meta == nullptr) {
            continue;
        }
        meta->id = t.id;
        // The meta takes ownership of the structure, so nothing is freed here. The varargs are
        // read by their GType, hence the casts to gint64.
        gst_video_region_of_interest_meta_add_param(
            meta, gst_structure_new(truth_structure, "visibility", G_TYPE_DOUBLE, t.visibility(), "pixels",
                                    G_TYPE_INT64, static_cast<gint64>(t.pixels), "visible-pixels", G_TYPE_INT64,
                                    static_cast<gint64>(t.visible_pixels), nullptr));
    }
}

} // namespace sygst
