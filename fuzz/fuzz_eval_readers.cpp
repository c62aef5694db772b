// The evaluator's readers with arbitrary text: MOTChallenge rows (ground
// truth and tracker), MOTS RLE lines, seqinfo.ini and seqmaps. The first byte
// picks the reader, the rest is the file. Bad input must come back as an
// InputError; what a reader accepts is then preprocessed and scored against
// itself, where every detection must be counted once (matched, missed or
// false) and every score lie in 0..1.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "evaluator/evaluator.h"
#include "metrics.h"
#include "preprocess.h"
#include "readers.h"

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

constexpr long long kFrames = 40;

void check_scores(const sye::MetricResults &m) {
    check(m.clear.TP + m.clear.FN == m.count.GT_Dets && m.clear.TP + m.clear.FP == m.count.Dets);
    check(m.identity.IDTP + m.identity.IDFN == m.count.GT_Dets && m.identity.IDTP + m.identity.IDFP == m.count.Dets);
    for (int a = 0; a < sye::kAlphas; ++a) {
        check(m.hota.TP[a] + m.hota.FN[a] == static_cast<double>(m.count.GT_Dets));
        check(m.hota.HOTA[a] >= 0 && m.hota.HOTA[a] <= 1 + 1e-12);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const int kind = data[0] % 5;
    const std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
    try {
        switch (kind) {
        case 0:
        case 1: {
            const bool gt = kind == 0;
            auto rows = sye::parse_box_file(text, "f.txt", kFrames, gt);
            check(rows.size() == static_cast<size_t>(kFrames));
            auto tracker = rows;
            for (auto &frame : tracker)
                for (auto &r : frame)
                    r.cls = 1;
            check_scores(sye::metrics_sequence(sye::preprocess_boxes(rows, tracker, gt ? "MOT17" : "MOT15")));
            break;
        }
        case 2: {
            sye::SeqInfo info;
            info.length = 6;
            info.height = 8;
            info.width = 8;
            auto file = sye::parse_mask_file(text, "m.txt", info, true);
            for (const auto &frame : file.frames)
                for (const auto &r : frame)
                    check(r.mask.area <= 64);
            auto tracker = sye::parse_mask_file(text, "m.txt", info, false);
            check_scores(sye::metrics_sequence(sye::preprocess_masks(file, tracker)));
            break;
        }
        case 3: {
            auto info = sye::parse_seqinfo(text, "seqinfo.ini");
            check(info.length >= 0);
            break;
        }
        default: {
            for (const auto &entry : sye::parse_seqmap(text, "map.txt"))
                check(!entry.name.empty() && entry.name.find('/') == std::string::npos);
            break;
        }
        }
    } catch (const sye::InputError &e) {
        check(e.what()[0] != '\0');
    }
    return 0;
}
