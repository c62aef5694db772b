// sypolygonsrc stopped in the middle of a stream, while frames are on their
// way on its workers or while it waits for a buffer that downstream holds,
// and started again: every stop must return (a hang fails the test by its
// time-out), every start must give the buffers of a fresh one, and nothing
// may be left over: under AddressSanitizer the leak check at exit sees any
// buffer, frame or job that a stop lost.
//
//   test_gst_restart   (GST_PLUGIN_PATH at the build's plugin, and
//                       GST_PLUGIN_SYSTEM_PATH_1_0 empty: no other plugin)
#include <gst/gst.h>
#include <gst/video/video.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

int failures = 0;

void check(bool ok, const std::string &what) {
    if (!ok) {
        std::fprintf(stderr, "FAILED: %s\n", what.c_str());
        ++failures;
    }
}

uint64_t hash_of(GstBuffer *buffer) {
    GstMapInfo map;
    if (gst_buffer_map(buffer, &map, GST_MAP_READ) == FALSE) {
        return 0;
    }
    uint64_t h = 1469598103934665603ULL; // FNV-1a
    for (gsize i = 0; i < map.size; ++i) {
        h = (h ^ map.data[i]) * 1099511628211ULL;
    }
    gst_buffer_unmap(buffer, &map);
    return h;
}

// The element's peer: a pad of this test's own, so that no other plugin
// (whose blocks the leak check would report) is loaded. It takes RGB at
// 120x90, offers a pool of pool buffers at most where pool > 0, hashes each
// buffer's bytes and holds on to the first hold of them, as a sink that
// shows them later would.
struct Sink {
    GstPad *pad = nullptr;
    guint pool = 0;
    std::mutex lock;
    std::condition_variable changed;
    std::vector<uint64_t> hashes;
    std::vector<GstBuffer *> held;
    size_t hold = 0;
    bool eos = false;

    Sink() {
        pad = gst_pad_new("sink", GST_PAD_SINK);
        gst_pad_set_element_private(pad, this);
        gst_pad_set_chain_function(pad, chain);
        gst_pad_set_event_function(pad, event);
        gst_pad_set_query_function(pad, query);
        gst_pad_set_active(pad, TRUE);
    }
    Sink(const Sink &) = delete;
    Sink &operator=(const Sink &) = delete;
    ~Sink() {
        gst_pad_set_active(pad, FALSE);
        gst_object_unref(pad);
        release();
    }

    static Sink &of(GstPad *pad) { return *static_cast<Sink *>(gst_pad_get_element_private(pad)); }

    static GstCaps *caps() { return gst_caps_from_string("video/x-raw,format=RGB,width=120,height=90"); }

    static GstFlowReturn chain(GstPad *pad, GstObject *, GstBuffer *buffer) {
        Sink &sink = of(pad);
        const uint64_t h = hash_of(buffer);
        {
            const std::lock_guard<std::mutex> guard(sink.lock);
            sink.hashes.push_back(h);
            if (sink.held.size() < sink.hold) {
                sink.held.push_back(gst_buffer_ref(buffer));
            }
        }
        sink.changed.notify_all();
        gst_buffer_unref(buffer);
        return GST_FLOW_OK;
    }

    static gboolean event(GstPad *pad, GstObject *, GstEvent *e) {
        Sink &sink = of(pad);
        if (GST_EVENT_TYPE(e) == GST_EVENT_EOS) {
            {
                const std::lock_guard<std::mutex> guard(sink.lock);
                sink.eos = true;
            }
            sink.changed.notify_all();
        }
        gst_event_unref(e);
        return TRUE;
    }

    static gboolean query(GstPad *pad, GstObject *, GstQuery *q) {
        switch (GST_QUERY_TYPE(q)) {
        case GST_QUERY_CAPS: {
            GstCaps *filter = nullptr;
            gst_query_parse_caps(q, &filter);
            GstCaps *ours = caps();
            if (filter != nullptr) {
                GstCaps *both = gst_caps_intersect_full(filter, ours, GST_CAPS_INTERSECT_FIRST);
                gst_caps_unref(ours);
                ours = both;
            }
            gst_query_set_caps_result(q, ours);
            gst_caps_unref(ours);
            return TRUE;
        }
        case GST_QUERY_ACCEPT_CAPS: {
            GstCaps *offered = nullptr;
            gst_query_parse_accept_caps(q, &offered);
            GstCaps *ours = caps();
            gst_query_set_accept_caps_result(q, gst_caps_can_intersect(offered, ours));
            gst_caps_unref(ours);
            return TRUE;
        }
        case GST_QUERY_ALLOCATION: {
            const guint max = of(pad).pool;
            GstCaps *agreed = nullptr;
            gst_query_parse_allocation(q, &agreed, nullptr);
            GstVideoInfo video;
            if (max > 0 && agreed != nullptr && gst_video_info_from_caps(&video, agreed) != FALSE) {
                gst_query_add_allocation_pool(q, nullptr, static_cast<guint>(GST_VIDEO_INFO_SIZE(&video)), max, max);
            }
            return TRUE;
        }
        default:
            return FALSE;
        }
    }

    void release() {
        const std::lock_guard<std::mutex> guard(lock);
        for (GstBuffer *b : held) {
            gst_buffer_unref(b);
        }
        held.clear();
    }
    std::vector<uint64_t> seen() {
        const std::lock_guard<std::mutex> guard(lock);
        return hashes;
    }
    void reset() {
        const std::lock_guard<std::mutex> guard(lock);
        hashes.clear();
        eos = false;
    }
    // Waits until frames buffers have come (and a little longer, so that
    // the frames after them are on their way), or for the end of the stream
    // where frames is 0.
    bool wait_for(size_t frames) {
        std::unique_lock<std::mutex> guard(lock);
        const bool came = changed.wait_for(guard, std::chrono::seconds(60),
                                           [&] { return frames == 0 ? eos : hashes.size() >= frames; });
        guard.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return came;
    }
};

// The element alone (no pipeline, no other element), linked to a Sink.
struct Run {
    GstElement *element = nullptr;
    Sink sink;

    // properties: "name=value ..." as gst-launch-1.0 takes them.
    Run(const std::string &properties, guint pool) {
        sink.pool = pool;
        element = gst_element_factory_make("sypolygonsrc", nullptr);
        if (element == nullptr) {
            check(false, "sypolygonsrc is found");
            return;
        }
        gchar **pairs = g_strsplit(properties.c_str(), " ", -1);
        for (gchar **p = pairs; *p != nullptr; ++p) {
            gchar **kv = g_strsplit(*p, "=", 2);
            if (kv[0] != nullptr && kv[1] != nullptr) {
                gst_util_set_object_arg(G_OBJECT(element), kv[0], kv[1]);
            }
            g_strfreev(kv);
        }
        g_strfreev(pairs);
        GstPad *src = gst_element_get_static_pad(element, "src");
        check(gst_pad_link(src, sink.pad) == GST_PAD_LINK_OK, "the source links to the sink");
        gst_object_unref(src);
    }
    Run(const Run &) = delete;
    Run &operator=(const Run &) = delete;
    ~Run() {
        if (element != nullptr) {
            gst_element_set_state(element, GST_STATE_NULL);
            gst_object_unref(element);
        }
    }

    // Plays until the sink has seen frames buffers, or to the end where
    // frames is 0.
    bool play(size_t frames) {
        sink.reset();
        return element != nullptr && gst_element_set_state(element, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE &&
               sink.wait_for(frames);
    }
    bool stop(GstState state) {
        return element != nullptr && gst_element_set_state(element, state) == GST_STATE_CHANGE_SUCCESS;
    }
};

const char *const source = "objects=6 seed=3 num-buffers=40";

std::vector<uint64_t> reference() {
    Run run(std::string(source) + " jobs=1", 0);
    check(run.play(0), "the reference run ends");
    return run.sink.seen();
}

} // namespace

int main(int argc, char **argv) {
    gst_init(&argc, &argv);
    {
        const std::vector<uint64_t> expected = reference();
        check(expected.size() == 40, "the reference run has 40 buffers");

        // Stops at READY and at NULL, early and late, then a whole run.
        for (const char *jobs : {" jobs=4", " jobs=2", ""}) {
            const std::string name = std::string(source) + jobs;
            Run run(name, 0);
            for (const auto &[frames, state] :
                 {std::pair{size_t{3}, GST_STATE_READY}, std::pair{size_t{1}, GST_STATE_NULL},
                  std::pair{size_t{25}, GST_STATE_NULL}, std::pair{size_t{39}, GST_STATE_READY}}) {
                check(run.play(frames), name + ": plays to " + std::to_string(frames));
                check(run.stop(state), name + ": stops after " + std::to_string(frames));
                const std::vector<uint64_t> got = run.sink.seen();
                check(got.size() >= frames && std::equal(got.begin(), got.end(), expected.begin()),
                      name + ": the buffers up to " + std::to_string(frames) + " are a fresh start's");
            }
            check(run.play(0), name + ": runs to its end after the stops");
            check(run.sink.seen() == expected, name + ": the whole run after the stops is a fresh start's");
        }

        // Downstream's pool of three buffers, all held by the sink: the
        // source waits for a buffer with frames ahead on their way, and the
        // stop must end the wait.
        {
            Run run(std::string(source) + " jobs=4", 3);
            run.sink.hold = 3;
            check(run.play(3), "with a held pool: plays to 3");
            check(run.stop(GST_STATE_NULL), "with a held pool: stops");
            run.sink.release();
            run.sink.hold = 0;
            check(run.play(0), "with a pool: runs to its end");
            check(run.sink.seen() == expected, "with a pool of three: the buffers are a fresh start's");
        }
    }
    gst_deinit();
    if (failures == 0) {
        std::printf("all passed\n");
    }
    return failures == 0 ? 0 : 1;
}
