/*
 * Builds contact sheets: one for a single sequence, made of overlay thumbnails of chosen frames,
 * and one for a whole dataset, made from cells of the sequences' own sheets. For each chosen
 * frame, prepare() renders and shrinks the overlay without touching the shared sheet and leaves
 * the pixels in Made; commit() then moves them into the sheet, and finish() writes it as a PNG.
 * write_dataset_sheet() later reads those PNGs back, so it needs them finished and their layout
 * recomputed exactly as it was when they were drawn.
 */
#include "generator/formats/preview_output.h"

#include <algorithm>
#include <cerrno>

#include "formats/overlay_pixels.h"
#include "generator/formats/contact_sheet.h"
#include "generator/formats/output_error.h"
#include "generator/formats/png_reader.h"
#include "generator/formats/png_writer.h"
#include "generator/formats/whole_files.h"
#include "generator/scene/scenario.h"
#include "generator/scene/text_out.h"
#include "generator/truth/ground_truth.h"

namespace syr {
namespace {

class Preview : public FrameOutput {
public:
    Preview(const Scenario &s, const OutputSettings &o, const std::string &work)
        : work_(work), level_(o.png_level), width_(s.width), height_(s.height), picked_(sheet_frames(s.frames)),
          layout_(sheet_layout(s.width, s.height, static_cast<int32_t>(picked_.size()))), sheet_(empty_sheet(layout_)) {
    }
    // prepare() builds its scene from the frame's truth, so the truth must be there before it
    // runs.
    bool needs_truth() const override { return true; }
    // Draws and shrinks the overlay of a frame that the sheet shows, on any
    // thread; its own scratch file keeps it apart from overlay/'s.
    void prepare(const OutputFrame &f, OutputFrame::Made &made) const override {
        if (cell(f.number) < 0) {
            return;
        }
        const sy::scene scene = truth_scene(f.truth, width_, height_);
        std::vector<uint8_t> rgb;
        if (!scene) {
            throw OutputError(preview_name, "cannot build the frame's scene");
        }
        // The scratch name carries the frame number, so frames prepared at the same time don't
        // overwrite each other's file.
        if (!overlay_rgb(f.frame, scene, work_ + "/.preview-" + std::to_string(f.number) + ".ppm", rgb)) {
            throw OutputError(preview_name, errno_reason());
        }
        made.samples = box_filter(rgb.data(), width_, height_, layout_.factor).pixels;
    }
    // After the row files: a frame's thumbnail joins the sheet only once
    // every other file of the frame is written, and this cannot fail.
    int commit_stage() const override { return 1; }
    void commit(const OutputFrame &f, OutputFrame::Made &made) override {
        // The same test as in prepare(): a frame without a cell has no samples to place.
        const int32_t i = cell(f.number);
        if (i < 0) {
            return;
        }
        RgbPicture thumb{layout_.thumb_width, layout_.thumb_height, std::move(made.samples)};
        place_cell(sheet_, layout_, i, thumb, f.number);
    }
    void finish() override {
        if (finished_) {
            return;
        }
        // Set before the write, so a second call does nothing even when the first one threw.
        finished_ = true;
        // Cleared so that the reason reported below can't be left over from an earlier call.
        errno = 0;
        if (!write_png(work_ + "/" + preview_name, sheet_.pixels.data(), static_cast<size_t>(sheet_.width) * 3,
                       sheet_.width, sheet_.height, 3, level_)) {
            throw OutputError(preview_name, errno_reason());
        }
    }
    std::pair<std::string, std::string> file() const override { return {"preview", preview_name}; }

private:
    // The cell that shows frame `number`, or -1.
    int32_t cell(int32_t number) const {
        // Frame numbers start at 1 and picked_ holds indices from 0, hence the - 1. The position
        // found is also the cell: with picked_ = {0, 5, 10}, frame 6 gives cell 1 and frame 7
        // gives -1.
        const auto at = std::find(picked_.begin(), picked_.end(), number - 1);
        return at == picked_.end() ? -1 : static_cast<int32_t>(at - picked_.begin());
    }

    std::string work_;
    PngLevel level_;
    int32_t width_;
    int32_t height_;
    // Members are initialised in the order declared here: layout_ is computed from picked_ and
    // sheet_ from layout_, so these three must stay in this order.
    std::vector<int32_t> picked_;
    SheetLayout layout_;
    RgbPicture sheet_;
    bool finished_ = false;
};

} // namespace

std::unique_ptr<FrameOutput> make_preview(const Scenario &scenario, const OutputSettings &settings,
                                          const std::string &work) {
    return std::make_unique<Preview>(scenario, settings, work);
}

void write_dataset_sheet(const std::string &path, const std::vector<GatheredSequence> &sequences) {
    if (sequences.empty()) {
        return;
    }
    // The first sequence's size and frame count stand for all of them; a sheet that doesn't match
    // the size they lead to is passed over below.
    const Scenario &s = *sequences.front().scenario;
    const int32_t count = std::min<int32_t>(static_cast<int32_t>(sequences.size()), sheet_cells);
    const SheetLayout theirs = sheet_layout(s.width, s.height, static_cast<int32_t>(sheet_frames(s.frames).size()));
    const SheetLayout layout = sheet_layout(s.width, s.height, count);
    RgbPicture sheet = empty_sheet(layout);
    for (int32_t k = 0; k < count; ++k) {
        const GatheredSequence &q = sequences[static_cast<size_t>(k)];
        RgbPicture picture;
        if (!q.whole() || !read_png_rgb(q.dir + "/" + preview_name, picture) || picture.width != theirs.width ||
            picture.height != theirs.height) {
            // The cell stays empty and later sequences keep their own places, because k advances
            // all the same.
            continue;
        }
        // Takes the middle cell of the sequence's sheet: with 9 cells, 9 / 2 gives index 4.
        place_cell(sheet, layout, k, cut_cell(picture, theirs, theirs.cells / 2), q.id.index + 1);
    }
    replace_whole(path, [&sheet](const std::string &temporary) {
        return write_png(temporary, sheet.pixels.data(), static_cast<size_t>(sheet.width) * 3, sheet.width,
                         sheet.height, 3);
    });
}

} // namespace syr
