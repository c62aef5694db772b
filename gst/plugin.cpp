// The GStreamer plugin "sypolygon", which holds the element sypolygonsrc.
#include <gst/gst.h>

#include "sypolygonsrc.h"

#ifndef SY_GST_VERSION
#error "SY_GST_VERSION must be defined by the build"
#endif

#define PACKAGE "sypolygon"

namespace {

gboolean plugin_init(GstPlugin *plugin) {
    return gst_sy_polygon_src_register(plugin);
}

} // namespace

// The registry's descriptor; the only symbol the module exports.
GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, sypolygon,
                  "Synthetic sequences of moving, noisy, soft-edged polygons with their ground truth", plugin_init,
                  SY_GST_VERSION, GST_LICENSE_UNKNOWN, "libsypolygon", "libsypolygon")
