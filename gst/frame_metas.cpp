/*
 * Hangs per-frame results on GStreamer buffers as metadata. Each truth entry becomes a
 * region-of-interest meta carrying its visibility and, on request, its mask and occlusion as
 * further parameters; named texts go together into one custom meta. The truth list drives a single
 * pass in which masks and occlusion rows are consumed by cursors, so both must follow its order.
 * The custom meta has to be registered before texts can be attached.
 */
#include "frame_metas.h"

#include <gst/video/gstvideometa.h>

#include <string>

namespace sygst {

namespace {

// The occlusion parameter of the object whose rows begin at `next` (the
// rows of one object follow each other, in the order of truth).
GstStructure *occlusion_of(int32_t id, const std::vector<syr::Occlusion> &occlusion, size_t &next) {
    // For id 3, rows (3, outside, 40) and (3, 5, 12) give outside=40 and by-5=12, and `next` moves
    // on by two. An id with no rows at `next` gets an empty structure and leaves `next` where it
    // was.
    GstStructure *out = gst_structure_new_empty(occlusion_structure);
    for (; next < occlusion.size() && occlusion[next].id == id; ++next) {
        const syr::Occlusion &o = occlusion[next];
        const std::string field = o.occluder == syr::outside_occluder ? "outside" : "by-" + std::to_string(o.occluder);
        gst_structure_set(out, field.c_str(), G_TYPE_INT64, static_cast<gint64>(o.hidden_pixels), nullptr);
    }
    return out;
}

} // namespace

void attach_truth(GstBuffer *buffer, const std::vector<syr::Truth> &truth, const std::vector<syr::ObjectMask> *masks,
                  int32_t width, int32_t height, const std::vector<syr::Occlusion> *occlusion) {
    // A quark is interned once for the process, from any thread.
    const GQuark roi_type = g_quark_from_static_string("object");
    // The masks follow the truth's order, skipping the objects that have no
    // visible pixel.
    size_t next_mask = 0;
    size_t next_occlusion = 0;
    for (const syr::Truth &t : truth) {
        const syr::ObjectMask *mask = nullptr;
        // The mask is taken before the meta is added, so the cursor stays in step even when adding
        // fails.
        if (masks != nullptr && next_mask < masks->size() && (*masks)[next_mask].id == t.id) {
            mask = &(*masks)[next_mask++];
        }
        GstVideoRegionOfInterestMeta *meta = gst_buffer_add_video_region_of_interest_meta_id(
            buffer, roi_type, static_cast<guint>(t.left), static_cast<guint>(t.top), static_cast<guint>(t.width),
            static_cast<guint>(t.height));
        if (meta == nullptr) {
            if (occlusion != nullptr) {
                // Built only to move the cursor past this object's rows; otherwise later ids would
                // never match and their structures would stay empty.
                gst_structure_free(occlusion_of(t.id, *occlusion, next_occlusion));
            }
            continue;
        }
        meta->id = t.id;
        gst_video_region_of_interest_meta_add_param(
            meta, gst_structure_new(truth_structure, "visibility", G_TYPE_DOUBLE, t.visibility(), "pixels",
                                    G_TYPE_INT64, static_cast<gint64>(t.pixels), "visible-pixels", G_TYPE_INT64,
                                    static_cast<gint64>(t.visible_pixels), nullptr));
        if (mask != nullptr) {
            gst_video_region_of_interest_meta_add_param(
                meta, gst_structure_new(mask_structure, "rle", G_TYPE_STRING, mask->rle.c_str(), "height", G_TYPE_INT,
                                        static_cast<gint>(height), "width", G_TYPE_INT, static_cast<gint>(width),
                                        "area", G_TYPE_INT64, static_cast<gint64>(mask->area), nullptr));
        }
        if (occlusion != nullptr) {
            // The meta takes ownership of the structure, so it is not freed here.
            gst_video_region_of_interest_meta_add_param(meta, occlusion_of(t.id, *occlusion, next_occlusion));
        }
    }
}

void register_outputs_meta() {
    // A local static is initialised once even with concurrent callers, so repeated calls register
    // the name a single time.
    static const GstMetaInfo *const info = [] {
        static const gchar *tags[] = {nullptr};
        return gst_meta_register_custom(outputs_meta, tags, nullptr, nullptr, nullptr);
    }();
    (void)info;
}

void attach_outputs(GstBuffer *buffer, const std::vector<std::pair<std::string, const std::string *>> &texts) {
    GstCustomMeta *meta = gst_buffer_add_custom_meta(buffer, outputs_meta);
    if (meta == nullptr) {
        return;
    }
    GstStructure *fields = gst_custom_meta_get_structure(meta);
    for (const auto &[kind, text] : texts) {
        // The structure copies the string, so the texts need only outlive this call. A repeated
        // kind replaces the earlier value.
        gst_structure_set(fields, kind.c_str(), G_TYPE_STRING, text->c_str(), nullptr);
    }
}

} // namespace sygst
