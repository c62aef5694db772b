// sypolygonsrc: a push source of synthetic sequences, sy-render's frames
// with their ground truth as region-of-interest metas.
#pragma once

#include <gst/gst.h>

G_BEGIN_DECLS

#define GST_TYPE_SY_POLYGON_SRC (gst_sy_polygon_src_get_type())
GType gst_sy_polygon_src_get_type(void);

gboolean gst_sy_polygon_src_register(GstPlugin *plugin);

G_END_DECLS
