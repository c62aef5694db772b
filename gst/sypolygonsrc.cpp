// sypolygonsrc. The GObject side keeps to the C API of GStreamer; the frames
// come from FrameSource, and no C++ exception leaves a virtual method.
#include "sypolygonsrc.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>

#include <gst/base/gstpushsrc.h>
#include <gst/video/gstvideometa.h>
#include <gst/video/video.h>

#include "frame_pixels.h"
#include "frame_queue.h"
#include "frame_source.h"
#include "generator/scene/scenario.h"

GST_DEBUG_CATEGORY_STATIC(sy_polygon_src_debug);
#define GST_CAT_DEFAULT sy_polygon_src_debug

namespace {

// What the element offers once the scenario is read.
struct Offer {
    bool known = false;
    bool luma_first = false;
    bool fixed_size = false;
    int32_t width = 640;
    int32_t height = 480;
    int32_t fps = 25;
};

// What the element shares between the application's thread (properties,
// start and stop, queries) and the streaming thread. The fields under
// "object lock" are read and written with GST_OBJECT_LOCK held.
struct State {
    // Properties (object lock).
    std::string scenario;
    int32_t objects = 0;
    uint32_t seed = 1;
    int32_t jobs = 0;
    bool masks = false;
    std::string outputs; // kinds, comma-separated

    // From start() to stop(); used by the streaming thread only, once
    // started (negotiation, buffers and seeks run there or under its lock).
    std::unique_ptr<sygst::FrameSource> source;
    // The frames made ahead from the source, which it must not outlive.
    std::unique_ptr<sygst::FrameQueue> queue;
    // What the source prefers, for caps queries from any thread (object lock).
    Offer offer;

    // The agreed format (object lock).
    bool negotiated = false;
    GstVideoInfo info{};
    // The sequence's length, known from start() on (object lock).
    int32_t frames = 0;
    // The frame of the next buffer, 0-based (object lock).
    int64_t next_frame = 0;
};

} // namespace

struct GstSyPolygonSrc {
    GstPushSrc parent;
    State *state;
};

struct GstSyPolygonSrcClass {
    GstPushSrcClass parent_class;
};

G_DEFINE_TYPE(GstSyPolygonSrc, gst_sy_polygon_src, GST_TYPE_PUSH_SRC)

namespace {

enum { PROP_0, PROP_SCENARIO, PROP_OBJECTS, PROP_SEED, PROP_IS_LIVE, PROP_JOBS, PROP_MASKS, PROP_OUTPUTS };

// As sy-render's --jobs.
constexpr gint max_jobs = 1024;

GstSyPolygonSrc *self_of(gpointer object) {
    return reinterpret_cast<GstSyPolygonSrc *>(object);
}

State &state_of(gpointer object) {
    return *self_of(object)->state;
}

// The library's Y/Cb/Cr: BT.601 at full range (JFIF) or at studio range.
std::string yuv_colorimetry(bool limited) {
    GstVideoColorimetry c{};
    c.range = limited ? GST_VIDEO_COLOR_RANGE_16_235 : GST_VIDEO_COLOR_RANGE_0_255;
    c.matrix = GST_VIDEO_COLOR_MATRIX_BT601;
    c.transfer = GST_VIDEO_TRANSFER_BT601;
    c.primaries = GST_VIDEO_COLOR_PRIMARIES_SMPTE170M;
    gchar *text = gst_video_colorimetry_to_string(&c);
    std::string out = text != nullptr ? text : "";
    g_free(text);
    return out;
}

// What the element can make, in order of preference: the sequence's own
// size (or any size that the scenario is laid out for), any frame rate, and
// each layout. Luma scenarios offer GRAY8 first, the others Y444 at full
// range: the library's samples as they are.
GstCaps *offered_caps(const Offer &offer) {
    const bool luma_first = offer.known && offer.luma_first;
    const bool fixed = offer.known && offer.fixed_size;
    GstCaps *caps = gst_caps_new_empty();
    const auto add = [&](const char *format, const char *colorimetry) {
        GstStructure *s = gst_structure_new(
            "video/x-raw", "format", G_TYPE_STRING, format, "framerate", GST_TYPE_FRACTION_RANGE, 1, G_MAXINT, G_MAXINT,
            1, "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, "interlace-mode", G_TYPE_STRING, "progressive", nullptr);
        if (fixed) {
            gst_structure_set(s, "width", G_TYPE_INT, offer.width, "height", G_TYPE_INT, offer.height, nullptr);
        } else {
            gst_structure_set(s, "width", GST_TYPE_INT_RANGE, syr::min_side, syr::max_side, "height",
                              GST_TYPE_INT_RANGE, syr::min_side, syr::max_side, nullptr);
        }
        if (colorimetry != nullptr) {
            gst_structure_set(s, "colorimetry", G_TYPE_STRING, colorimetry, nullptr);
        }
        gst_caps_append_structure(caps, s);
    };
    const std::string full = yuv_colorimetry(false);
    const std::string limited = yuv_colorimetry(true);
    if (luma_first) {
        add("GRAY8", nullptr);
    }
    add("Y444", full.c_str());
    add("Y444", limited.c_str());
    add("RGB", nullptr);
    if (!luma_first) {
        add("GRAY8", nullptr);
    }
    return caps;
}

GstClockTime frame_time(int64_t n, const GstVideoInfo &info) {
    return gst_util_uint64_scale(static_cast<guint64>(n),
                                 static_cast<guint64>(GST_VIDEO_INFO_FPS_D(&info)) * GST_SECOND,
                                 static_cast<guint64>(GST_VIDEO_INFO_FPS_N(&info)));
}

// The scenario, the random scenario and the seed are read when the element
// starts; a change while it runs would read back a value that is not the
// one in use, so it is refused with a warning on the bus and takes effect
// only when set again before the next start.
bool refuse_while_started(GObject *object, GParamSpec *pspec) {
    // Read under the object lock, and the warning posted outside it: posting
    // a message takes that lock too.
    GST_OBJECT_LOCK(object);
    const bool started = GST_OBJECT_FLAG_IS_SET(object, GST_BASE_SRC_FLAG_STARTED);
    GST_OBJECT_UNLOCK(object);
    if (!started) {
        return false;
    }
    GST_ELEMENT_WARNING(
        object, RESOURCE, SETTINGS,
        ("%s cannot change while the element runs: set it in the NULL or READY state", g_param_spec_get_name(pspec)),
        (nullptr));
    return true;
}

void set_property(GObject *object, guint id, const GValue *value, GParamSpec *pspec) {
    State &st = state_of(object);
    switch (id) {
    case PROP_SCENARIO: {
        if (refuse_while_started(object, pspec)) {
            break;
        }
        const gchar *path = g_value_get_string(value);
        GST_OBJECT_LOCK(object);
        st.scenario = path != nullptr ? path : "";
        GST_OBJECT_UNLOCK(object);
        break;
    }
    case PROP_OBJECTS:
        if (refuse_while_started(object, pspec)) {
            break;
        }
        GST_OBJECT_LOCK(object);
        st.objects = g_value_get_int(value);
        GST_OBJECT_UNLOCK(object);
        break;
    case PROP_SEED:
        if (refuse_while_started(object, pspec)) {
            break;
        }
        GST_OBJECT_LOCK(object);
        st.seed = g_value_get_uint(value);
        GST_OBJECT_UNLOCK(object);
        break;
    case PROP_IS_LIVE:
        gst_base_src_set_live(GST_BASE_SRC(object), g_value_get_boolean(value));
        break;
    case PROP_JOBS:
        if (refuse_while_started(object, pspec)) {
            break;
        }
        GST_OBJECT_LOCK(object);
        st.jobs = g_value_get_int(value);
        GST_OBJECT_UNLOCK(object);
        break;
    case PROP_MASKS:
        if (refuse_while_started(object, pspec)) {
            break;
        }
        GST_OBJECT_LOCK(object);
        st.masks = g_value_get_boolean(value) != FALSE;
        GST_OBJECT_UNLOCK(object);
        break;
    case PROP_OUTPUTS: {
        if (refuse_while_started(object, pspec)) {
            break;
        }
        const gchar *kinds = g_value_get_string(value);
        GST_OBJECT_LOCK(object);
        st.outputs = kinds != nullptr ? kinds : "";
        GST_OBJECT_UNLOCK(object);
        break;
    }
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
        break;
    }
}

void get_property(GObject *object, guint id, GValue *value, GParamSpec *pspec) {
    State &st = state_of(object);
    switch (id) {
    case PROP_SCENARIO:
        GST_OBJECT_LOCK(object);
        g_value_set_string(value, st.scenario.empty() ? nullptr : st.scenario.c_str());
        GST_OBJECT_UNLOCK(object);
        break;
    case PROP_OBJECTS:
        GST_OBJECT_LOCK(object);
        g_value_set_int(value, st.objects);
        GST_OBJECT_UNLOCK(object);
        break;
    case PROP_SEED:
        GST_OBJECT_LOCK(object);
        g_value_set_uint(value, st.seed);
        GST_OBJECT_UNLOCK(object);
        break;
    case PROP_IS_LIVE:
        g_value_set_boolean(value, gst_base_src_is_live(GST_BASE_SRC(object)));
        break;
    case PROP_JOBS:
        GST_OBJECT_LOCK(object);
        g_value_set_int(value, st.jobs);
        GST_OBJECT_UNLOCK(object);
        break;
    case PROP_MASKS:
        GST_OBJECT_LOCK(object);
        g_value_set_boolean(value, st.masks ? TRUE : FALSE);
        GST_OBJECT_UNLOCK(object);
        break;
    case PROP_OUTPUTS:
        GST_OBJECT_LOCK(object);
        g_value_set_string(value, st.outputs.empty() ? nullptr : st.outputs.c_str());
        GST_OBJECT_UNLOCK(object);
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
        break;
    }
}

void finalize(GObject *object) {
    delete self_of(object)->state;
    self_of(object)->state = nullptr;
    G_OBJECT_CLASS(gst_sy_polygon_src_parent_class)->finalize(object);
}

// Reads and checks the scenario: a bad one fails the change to PAUSED with
// an error that names the file and the field.
gboolean start(GstBaseSrc *bsrc) {
    State &st = state_of(bsrc);
    sygst::SourceSettings settings;
    GST_OBJECT_LOCK(bsrc);
    settings.scenario_path = st.scenario;
    settings.objects = st.objects;
    settings.seed = st.seed;
    const int32_t jobs = st.jobs;
    const bool masks = st.masks;
    const std::string outputs = st.outputs;
    const gint num_buffers = bsrc->num_buffers;
    GST_OBJECT_UNLOCK(bsrc);
    if (num_buffers > syr::max_frames) {
        GST_ELEMENT_ERROR(
            bsrc, RESOURCE, SETTINGS,
            ("num-buffers: a sequence has at most %d frames (-1 keeps the scenario's length)", syr::max_frames),
            (nullptr));
        return FALSE;
    }
    // num-buffers is the sequence's length, as sy-render's --frames: the
    // random scenario and the growth of objects depend on it.
    settings.frames = num_buffers > 0 ? num_buffers : 0;
    try {
        auto source = std::make_unique<sygst::FrameSource>(settings);
        auto queue = std::make_unique<sygst::FrameQueue>(*source, jobs, masks, outputs);
        Offer offer;
        offer.known = true;
        offer.luma_first = source->preferred_format() == syr::Format::luma;
        offer.fixed_size = source->size_is_fixed();
        offer.width = source->preferred_width();
        offer.height = source->preferred_height();
        offer.fps = source->preferred_fps();
        GST_OBJECT_LOCK(bsrc);
        st.offer = offer;
        st.frames = source->frames();
        st.next_frame = 0;
        st.negotiated = false;
        GST_OBJECT_UNLOCK(bsrc);
        st.source = std::move(source);
        st.queue = std::move(queue);
        return TRUE;
    } catch (const syr::InputError &e) {
        struct stat file {};
        const bool missing = !settings.scenario_path.empty() && stat(settings.scenario_path.c_str(), &file) != 0;
        if (missing) {
            GST_ELEMENT_ERROR(bsrc, RESOURCE, NOT_FOUND, ("%s", e.what()), (nullptr));
        } else {
            GST_ELEMENT_ERROR(bsrc, RESOURCE, SETTINGS, ("%s", e.what()), (nullptr));
        }
    } catch (const std::exception &e) {
        GST_ELEMENT_ERROR(bsrc, RESOURCE, FAILED, ("%s", e.what()), (nullptr));
    }
    return FALSE;
}

gboolean stop(GstBaseSrc *bsrc) {
    State &st = state_of(bsrc);
    // The streaming thread has stopped; the workers stop with the queue,
    // once the frames on their way are done.
    st.queue.reset();
    st.source.reset();
    GST_OBJECT_LOCK(bsrc);
    st.offer = Offer();
    st.negotiated = false;
    st.next_frame = 0;
    GST_OBJECT_UNLOCK(bsrc);
    return TRUE;
}

Offer offer_of(GstBaseSrc *bsrc) {
    GST_OBJECT_LOCK(bsrc);
    const Offer offer = state_of(bsrc).offer;
    GST_OBJECT_UNLOCK(bsrc);
    return offer;
}

GstCaps *get_caps(GstBaseSrc *bsrc, GstCaps *filter) {
    GstCaps *caps = offered_caps(offer_of(bsrc));
    if (filter != nullptr) {
        GstCaps *both = gst_caps_intersect_full(filter, caps, GST_CAPS_INTERSECT_FIRST);
        gst_caps_unref(caps);
        caps = both;
    }
    return caps;
}

// The sequence's own size and rate where downstream leaves a choice, and
// full range before studio range.
GstCaps *fixate(GstBaseSrc *bsrc, GstCaps *caps) {
    const Offer offer = offer_of(bsrc);
    caps = gst_caps_truncate(gst_caps_make_writable(caps));
    GstStructure *s = gst_caps_get_structure(caps, 0);
    gst_structure_fixate_field_nearest_int(s, "width", offer.width);
    gst_structure_fixate_field_nearest_int(s, "height", offer.height);
    gst_structure_fixate_field_nearest_fraction(s, "framerate", offer.fps, 1);
    if (gst_structure_has_field(s, "colorimetry") != FALSE) {
        gst_structure_fixate_field_string(s, "colorimetry", yuv_colorimetry(false).c_str());
    }
    return GST_BASE_SRC_CLASS(gst_sy_polygon_src_parent_class)->fixate(bsrc, caps);
}

bool layout_of(const GstVideoInfo &info, sygst::Layout &layout) {
    switch (GST_VIDEO_INFO_FORMAT(&info)) {
    case GST_VIDEO_FORMAT_Y444:
        if (info.colorimetry.matrix != GST_VIDEO_COLOR_MATRIX_BT601) {
            return false;
        }
        if (info.colorimetry.range == GST_VIDEO_COLOR_RANGE_0_255) {
            layout = sygst::Layout::yuv_full;
        } else if (info.colorimetry.range == GST_VIDEO_COLOR_RANGE_16_235) {
            layout = sygst::Layout::yuv_limited;
        } else {
            return false;
        }
        return true;
    case GST_VIDEO_FORMAT_RGB:
        layout = sygst::Layout::rgb;
        return true;
    case GST_VIDEO_FORMAT_GRAY8:
        layout = sygst::Layout::gray;
        return true;
    default:
        return false;
    }
}

// Why a frame rate cannot time the sequence, or null when it can: every
// frame needs a time of its own (a frame of at least a nanosecond), and the
// end of the last frame must be a valid clock time.
const char *rate_fault_of(const GstVideoInfo &info, int32_t frames) {
    if (frame_time(1, info) == 0) {
        return "a frame would last less than a nanosecond";
    }
    const GstClockTime end = frame_time(frames, info);
    if (!GST_CLOCK_TIME_IS_VALID(end) || end > static_cast<GstClockTime>(G_MAXINT64)) {
        return "the sequence's timestamps would overflow";
    }
    return nullptr;
}

gboolean set_caps(GstBaseSrc *bsrc, GstCaps *caps) {
    State &st = state_of(bsrc);
    GstVideoInfo info;
    sygst::Layout layout = sygst::Layout::yuv_full;
    if (gst_video_info_from_caps(&info, caps) == FALSE || GST_VIDEO_INFO_FPS_N(&info) <= 0 ||
        GST_VIDEO_INFO_FPS_D(&info) <= 0 || GST_VIDEO_INFO_IS_INTERLACED(&info) || !layout_of(info, layout) ||
        !st.source || !st.queue) {
        GST_WARNING_OBJECT(bsrc, "cannot make %" GST_PTR_FORMAT, static_cast<void *>(caps));
        return FALSE;
    }
    GST_OBJECT_LOCK(bsrc);
    const int32_t frames = st.frames;
    GST_OBJECT_UNLOCK(bsrc);
    const char *rate_fault = rate_fault_of(info, frames);
    if (rate_fault != nullptr) {
        GST_ELEMENT_ERROR(bsrc, CORE, NEGOTIATION,
                          ("framerate %d/%d: %s", GST_VIDEO_INFO_FPS_N(&info), GST_VIDEO_INFO_FPS_D(&info), rate_fault),
                          (nullptr));
        return FALSE;
    }
    try {
        // The frames ahead refer to the sequence, which a new picture
        // replaces; a renegotiation to the same picture keeps both.
        if (!st.queue->holds(info, layout)) {
            st.queue->clear();
        }
        // Luma-only pictures draw other numbers than Y/Cb/Cr ones: GRAY8 is
        // sy-render's --format luma, the other layouts its Y/Cb/Cr frames.
        st.source->configure(GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info),
                             layout == sygst::Layout::gray ? syr::Format::luma : syr::Format::yc);
        st.queue->configure(info, layout);
    } catch (const std::exception &e) {
        GST_ELEMENT_ERROR(bsrc, CORE, NEGOTIATION, ("%s", e.what()), (nullptr));
        return FALSE;
    }
    gst_base_src_set_blocksize(bsrc, static_cast<guint>(GST_VIDEO_INFO_SIZE(&info)));
    GST_OBJECT_LOCK(bsrc);
    st.info = info;
    st.negotiated = true;
    GST_OBJECT_UNLOCK(bsrc);
    return TRUE;
}

gboolean is_seekable(GstBaseSrc *bsrc) {
    // A live source shows the present; a recorded sequence may be replayed.
    return gst_base_src_is_live(bsrc) != FALSE ? FALSE : TRUE;
}

// Seeking sets the frame of the next buffer: the one shown at the position.
// The frames are rendered from the start on the way there (the random()
// stream is sequential), so a seek costs one render per frame before it.
gboolean do_seek(GstBaseSrc *bsrc, GstSegment *segment) {
    State &st = state_of(bsrc);
    if (segment->rate < 0.0) {
        GST_WARNING_OBJECT(bsrc, "cannot play backwards");
        return FALSE;
    }
    segment->time = segment->start;
    GST_OBJECT_LOCK(bsrc);
    int64_t n = 0;
    if (st.negotiated && GST_CLOCK_TIME_IS_VALID(segment->position)) {
        const guint64 frame =
            gst_util_uint64_scale(segment->position, static_cast<guint64>(GST_VIDEO_INFO_FPS_N(&st.info)),
                                  static_cast<guint64>(GST_VIDEO_INFO_FPS_D(&st.info)) * GST_SECOND);
        // Past the end (the scaling saturates on overflow): the stream ends.
        n = static_cast<int64_t>(std::min<guint64>(frame, static_cast<guint64>(st.frames)));
    }
    st.next_frame = n;
    GST_OBJECT_UNLOCK(bsrc);
    return TRUE;
}

gboolean query(GstBaseSrc *bsrc, GstQuery *q) {
    State &st = state_of(bsrc);
    GST_OBJECT_LOCK(bsrc);
    const bool negotiated = st.negotiated;
    const GstVideoInfo info = st.info;
    const int32_t frames = st.frames;
    GST_OBJECT_UNLOCK(bsrc);
    switch (GST_QUERY_TYPE(q)) {
    case GST_QUERY_CONVERT:
        if (negotiated) {
            GstFormat from = GST_FORMAT_UNDEFINED;
            GstFormat to = GST_FORMAT_UNDEFINED;
            gint64 value = 0;
            gint64 result = 0;
            gst_query_parse_convert(q, &from, &value, &to, nullptr);
            if (gst_video_info_convert(&info, from, value, to, &result) == FALSE) {
                return FALSE;
            }
            gst_query_set_convert(q, from, value, to, result);
            return TRUE;
        }
        break;
    case GST_QUERY_DURATION: {
        GstFormat format = GST_FORMAT_UNDEFINED;
        gst_query_parse_duration(q, &format, nullptr);
        if (frames > 0 && format == GST_FORMAT_DEFAULT) {
            gst_query_set_duration(q, format, frames);
            return TRUE;
        }
        if (frames > 0 && negotiated && format == GST_FORMAT_TIME) {
            gst_query_set_duration(q, format, static_cast<gint64>(frame_time(frames, info)));
            return TRUE;
        }
        break;
    }
    case GST_QUERY_LATENCY:
        if (negotiated && gst_base_src_is_live(bsrc) != FALSE) {
            // A frame is whole only at its end.
            const GstClockTime latency = frame_time(1, info);
            gst_query_set_latency(q, TRUE, latency, latency);
            return TRUE;
        }
        break;
    default:
        break;
    }
    return GST_BASE_SRC_CLASS(gst_sy_polygon_src_parent_class)->query(bsrc, q);
}

void get_times(GstBaseSrc *bsrc, GstBuffer *buffer, GstClockTime *start_time, GstClockTime *end_time) {
    // A live source hands each frame over at its time on the clock.
    *start_time = GST_CLOCK_TIME_NONE;
    *end_time = GST_CLOCK_TIME_NONE;
    if (gst_base_src_is_live(bsrc) != FALSE && GST_BUFFER_PTS_IS_VALID(buffer)) {
        *start_time = GST_BUFFER_PTS(buffer);
        if (GST_BUFFER_DURATION_IS_VALID(buffer)) {
            *end_time = *start_time + GST_BUFFER_DURATION(buffer);
        }
    }
}

// A buffer from the pool that negotiation agreed on, or from its allocator.
// The frame asked for may wait for a free buffer (flushing ends the wait);
// a frame ahead takes one only where one is free at once, since downstream
// may hold the rest until the frames before it arrive.
GstFlowReturn allocate(GstBaseSrc *bsrc, bool wait, GstBuffer **buffer) {
    if (!wait) {
        GstBufferPool *pool = gst_base_src_get_buffer_pool(bsrc);
        if (pool != nullptr) {
            GstBufferPoolAcquireParams params{};
            params.flags = GST_BUFFER_POOL_ACQUIRE_FLAG_DONTWAIT;
            const GstFlowReturn flow = gst_buffer_pool_acquire_buffer(pool, buffer, &params);
            gst_object_unref(pool);
            return flow;
        }
    }
    return GST_BASE_SRC_GET_CLASS(bsrc)->alloc(bsrc, GST_BUFFER_OFFSET_NONE, gst_base_src_get_blocksize(bsrc), buffer);
}

GstFlowReturn create(GstPushSrc *psrc, GstBuffer **out) {
    GstBaseSrc *bsrc = GST_BASE_SRC(psrc);
    State &st = state_of(psrc);
    GST_OBJECT_LOCK(psrc);
    const bool negotiated = st.negotiated;
    const GstVideoInfo info = st.info;
    const int64_t n = st.next_frame;
    const int32_t frames = st.frames;
    GST_OBJECT_UNLOCK(psrc);
    if (!negotiated || !st.source || !st.queue) {
        return GST_FLOW_NOT_NEGOTIATED;
    }
    // num-buffers is the sequence's length (see start), and the end of the
    // stream follows from the frame number alone. The base class would also
    // count it down for every buffer pushed, seeks included, and so end a
    // replayed stream early: its count is switched off (it has already let
    // this buffer through). The base class reads it under the stream lock,
    // which is held here.
    bsrc->num_buffers_left = -1;
    if (n >= frames) {
        return GST_FLOW_EOS;
    }
    sygst::FrameQueue::Result made;
    try {
        made = st.queue->take(static_cast<int32_t>(n),
                              [bsrc](bool wait, GstBuffer **buffer) { return allocate(bsrc, wait, buffer); });
    } catch (const std::exception &e) {
        GST_ELEMENT_ERROR(bsrc, RESOURCE, FAILED, ("%s", e.what()), (nullptr));
        return GST_FLOW_ERROR;
    }
    switch (made.fault) {
    case sygst::FrameQueue::Fault::none:
        break;
    case sygst::FrameQueue::Fault::map:
        GST_ELEMENT_ERROR(bsrc, RESOURCE, WRITE, ("%s", made.message.c_str()), (nullptr));
        return GST_FLOW_ERROR;
    case sygst::FrameQueue::Fault::convert:
    case sygst::FrameQueue::Fault::failed:
        GST_ELEMENT_ERROR(bsrc, RESOURCE, FAILED, ("%s", made.message.c_str()), (nullptr));
        return GST_FLOW_ERROR;
    }
    if (made.flow != GST_FLOW_OK) {
        return made.flow; // no buffer: flushing, or downstream's pool is gone
    }
    GstBuffer *buffer = made.buffer;
    const GstClockTime pts = frame_time(n, info);
    GST_BUFFER_PTS(buffer) = pts;
    GST_BUFFER_DTS(buffer) = pts;
    GST_BUFFER_DURATION(buffer) = frame_time(n + 1, info) - pts;
    GST_BUFFER_OFFSET(buffer) = static_cast<guint64>(n);
    GST_BUFFER_OFFSET_END(buffer) = static_cast<guint64>(n + 1);
    // A buffer handed in (pull mode) gets a copy of this one from the base
    // class.
    *out = buffer;
    // Seeks wait for the stream lock, which the base class holds around
    // create(): none can have moved the next frame meanwhile.
    GST_OBJECT_LOCK(psrc);
    st.next_frame = n + 1;
    GST_OBJECT_UNLOCK(psrc);
    return GST_FLOW_OK;
}

} // namespace

static void gst_sy_polygon_src_class_init(GstSyPolygonSrcClass *klass) {
    GObjectClass *object_class = G_OBJECT_CLASS(klass);
    GstElementClass *element_class = GST_ELEMENT_CLASS(klass);
    GstBaseSrcClass *base_class = GST_BASE_SRC_CLASS(klass);
    GstPushSrcClass *push_class = GST_PUSH_SRC_CLASS(klass);

    object_class->set_property = set_property;
    object_class->get_property = get_property;
    object_class->finalize = finalize;

    const auto flags = static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_READY);
    g_object_class_install_property(
        object_class, PROP_SCENARIO,
        g_param_spec_string("scenario", "Scenario",
                            "A JSON scenario in sy-render's format (its size is the only size offered)", nullptr,
                            flags));
    g_object_class_install_property(
        object_class, PROP_OBJECTS,
        g_param_spec_int("objects", "Objects",
                         "A random scenario of this many objects (0: the built-in scenario, unless scenario is set)", 0,
                         syr::max_objects, 0, flags));
    g_object_class_install_property(object_class, PROP_SEED,
                                    g_param_spec_uint("seed", "Seed",
                                                      "Seed of the random() stream, as sy-render's --seed", 0,
                                                      G_MAXUINT32, 1, flags));
    g_object_class_install_property(
        object_class, PROP_JOBS,
        g_param_spec_int("jobs", "Jobs",
                         "Threads that render, count and convert, the streaming thread one of them, as sy-render's "
                         "--jobs (0: one per core); the buffers are the same for every value, 1 starts no thread",
                         0, max_jobs, 0, flags));
    g_object_class_install_property(
        object_class, PROP_MASKS,
        g_param_spec_boolean(
            "masks", "Masks",
            "Also give each object's meta with visible pixels its visible mask, as sy-render's --masks: a parameter "
            "structure \"mask\" with rle (string: COCO's compressed run lengths over the whole frame, down each "
            "column, starting with the background, as in gt_mots.txt), height and width (int: the frame's size that "
            "rle covers) and area (int64: the visible pixels)",
            FALSE, flags));
    g_object_class_install_property(
        object_class, PROP_OUTPUTS,
        g_param_spec_string(
            "outputs", "Outputs",
            "Further outputs of sy-render by their kinds in its summary, comma-separated (camera_motion, kitti, "
            "detections, masks, coco, camera for a scenario with a camera, ...): each buffer carries the frame's "
            "text of each, as its file holds it, in a custom meta \"SyPolygonOutputsMeta\" whose structure has a "
            "string field per kind",
            nullptr, flags));
    g_object_class_install_property(object_class, PROP_IS_LIVE,
                                    g_param_spec_boolean("is-live", "Is live",
                                                         "Hand frames over at their time on the clock, as a camera",
                                                         FALSE, flags));

    GstCaps *caps = offered_caps(Offer());
    gst_element_class_add_pad_template(element_class, gst_pad_template_new("src", GST_PAD_SRC, GST_PAD_ALWAYS, caps));
    gst_caps_unref(caps);
    gst_element_class_set_static_metadata(
        element_class, "Synthetic polygon sequence", "Source/Video",
        "Moving, noisy, soft-edged polygons, frame for frame as sy-render draws them, with each object's true box "
        "and visibility as a region-of-interest meta",
        "libsypolygon developers");

    base_class->start = start;
    base_class->stop = stop;
    base_class->get_caps = get_caps;
    base_class->fixate = fixate;
    base_class->set_caps = set_caps;
    base_class->is_seekable = is_seekable;
    base_class->do_seek = do_seek;
    base_class->query = query;
    base_class->get_times = get_times;
    push_class->create = create;

    GST_DEBUG_CATEGORY_INIT(sy_polygon_src_debug, "sypolygonsrc", 0, "synthetic polygon sequences");
}

static void gst_sy_polygon_src_init(GstSyPolygonSrc *self) {
    // GObject cannot fail an instance's init; GLib's own allocations abort
    // when memory runs out, and so does this one.
    self->state = new (std::nothrow) State();
    if (self->state == nullptr) {
        g_error("sypolygonsrc: out of memory");
    }
    GstBaseSrc *bsrc = GST_BASE_SRC(self);
    gst_base_src_set_format(bsrc, GST_FORMAT_TIME);
    gst_base_src_set_live(bsrc, FALSE);
}

gboolean gst_sy_polygon_src_register(GstPlugin *plugin) {
    return gst_element_register(plugin, "sypolygonsrc", GST_RANK_NONE, GST_TYPE_SY_POLYGON_SRC);
}
