// The readers: what they accept as TrackEval does, and bad input refused with
// the file and line named.
#include <gtest/gtest.h>

#include <string>

#include "evaluator/evaluator.h"
#include "readers.h"
#include "rle.h"

namespace {

// Feeds literal text straight to the parsers, so nothing here reads from disk and the file name
// given only has to come back in the error. Refusals run from tables of Bad rows: a loop parses
// each text, expects an InputError, and compares its line and a piece of its message. The other
// checks parse accepted text and look at single fields of the result.
struct Bad {
    const char *what;
    const char *text;
    // Handed on to the parser, because the two kinds of file have different rules: seven columns
    // are refused in ground truth but are enough for a tracker row.
    bool ground_truth;
    // Counted from 1 within text.
    long line;
    // Only a fragment, searched for inside the whole message.
    const char *message;
};

TEST(BoxFile, BadRowsNameTheirLine) {
    const Bad cases[] = {
        {"too few columns", "1,1,0,0,5,5,1,1\n1,2,0,0,5,5,1\n", true, 2, "7 columns"},
        {"too many columns", "1,1,0,0,5,5,1,1,1,1,1\n", false, 1, "11 columns"},
        {"a word", "1,1,0,0,five,5,1\n", false, 1, "bb_width is not a finite number"},
        {"NaN", "1,1,0,0,5,nan,1\n", false, 1, "bb_height is not a finite number"},
        {"infinity", "1,1,inf,0,5,5,1\n", false, 1, "bb_left is not a finite number"},
        {"negative size", "1,1,0,0,-5,5,1\n", false, 1, "negative box size"},
        {"frame beyond seqLength", "1,1,0,0,5,5,1\n4,1,0,0,5,5,1\n", false, 2, "frame 4 lies outside 1..3"},
        {"frame 0", "0,1,0,0,5,5,1\n", false, 1, "frame 0"},
        {"fractional frame", "1.5,1,0,0,5,5,1\n", false, 1, "frame is not a whole number"},
        {"duplicate id", "1,1,0,0,5,5,1\n2,1,0,0,5,5,1\n2,1,9,9,5,5,1\n", false, 3, "id 1 appears twice in frame 2"},
        {"negative id", "1,-1,0,0,5,5,1\n", false, 1, "id -1 out of range"},
        {"tracker class", "1,1,0,0,5,5,1,3,-1,-1\n", false, 1, "tracker class 3"},
        {"ground-truth class", "1,1,0,0,5,5,1,14,1\n", true, 1, "class 14"},
    };
    for (const Bad &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            // The 3 is the sequence length, which puts frame 4 of the table just out of range.
            sye::parse_box_file(c.text, "x/gt.txt", 3, c.ground_truth);
            // Without this, a parser that took the bad row would pass the test, as the checks sit
            // in the catch block.
            ADD_FAILURE() << "accepted";
        } catch (const sye::InputError &e) {
            EXPECT_EQ(e.line(), c.line);
            EXPECT_NE(std::string(e.what()).find("x/gt.txt:" + std::to_string(c.line) + ": "), std::string::npos)
                << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(BoxFile, ReadsWhatTrackEvalReads) {
    // Blanks around fields, \r\n, a trailing comma, whole numbers written as
    // floats, no class column in a tracker file (a pedestrian), an empty file.
    auto frames = sye::parse_box_file(" 2, 7 ,1.5,2,3,4,0.9,\r\n\n1.0,3.0,0,0,1e1,5,1,-1,-1,-1\n", "t.txt", 2, false);
    // One entry per frame, with frame 1 at index 0. The rows come in the order 2, 1 and are filed
    // by frame, not by position.
    ASSERT_EQ(frames.size(), 2u);
    ASSERT_EQ(frames[0].size(), 1u);
    EXPECT_EQ(frames[0][0].id, 3);
    EXPECT_EQ(frames[0][0].w, 10.0);
    ASSERT_EQ(frames[1].size(), 1u);
    EXPECT_EQ(frames[1][0].x, 1.5);
    EXPECT_EQ(frames[1][0].cls, 1);
    // The line in the file, not the frame: this row stands first but belongs to frame 2.
    EXPECT_EQ(frames[1][0].line, 1);
    // Even empty text gives an entry for each of the five frames, so index 4 exists.
    EXPECT_TRUE(sye::parse_box_file("", "t.txt", 5, false)[4].empty());
    // The consider flag is truncated toward zero as Python's int() does.
    auto gt = sye::parse_box_file("1,1,0,0,5,5,0.7,1,1\n", "gt.txt", 1, true);
    // Rounding would give 1 here.
    EXPECT_EQ(gt[0][0].zero_marked, 0);
}

TEST(SeqFiles, SeqinfoAndSeqmap) {
    auto info = sye::parse_seqinfo("[Sequence]\nname=A\nSEQLENGTH = 30\nimWidth=64\nimHeight=48\n", "s.ini");
    EXPECT_EQ(info.name, "A");
    // The key is written SEQLENGTH, with blanks around the equals sign, and must still be found.
    EXPECT_EQ(info.length, 30);
    EXPECT_EQ(info.width, 64);
    // The key is there but under the wrong section, which does not count.
    EXPECT_THROW(sye::parse_seqinfo("[Other]\nseqLength=3\n", "s.ini"), sye::InputError);
    EXPECT_THROW(sye::parse_seqinfo("[Sequence]\nseqLength=three\n", "s.ini"), sye::InputError);
    auto map = sye::parse_seqmap("name\nA\n\nB,x\n", "m.txt");
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map[1].name, "B");
    EXPECT_EQ(map[1].line, 4);
    EXPECT_THROW(sye::parse_seqmap("name\n../A\n", "m.txt"), sye::InputError);
}

TEST(MaskFile, RleDecodesAndBadMasksAreRefused) {
    sye::SeqInfo info;
    info.length = 2;
    info.height = 2;
    info.width = 2;
    // "1" "2" "1": one zero, two ones, one zero, column-major.
    auto file = sye::parse_mask_file("1 2001 2 2 2 121\n2 2002 10 2 2 04\n", "m.txt", info, true);
    ASSERT_EQ(file.frames[0].size(), 1u);
    EXPECT_EQ(file.frames[0][0].mask.area, 2u);
    // The counts 0 and 4 mean no zeros, then four ones: the full 2x2 image.
    EXPECT_EQ(file.ignore[1].area, 4u); // class 10: the ignore region
    // Each text breaks one rule. "33" covers 6 pixels, right for its stated 3x2, so only the size
    // is wrong. Q is 33 above the character 0, and its bit 32 says another character follows. In
    // the overlap case "04" fills the image and so meets the two pixels of "121". The duplicate
    // masks "13" and "013" are disjoint, so the id alone is at fault.
    const Bad cases[] = {
        {"short of the image", "1 1 2 2 2 12\n", true, 1, "RLE covers 3 pixels, not 2x2"},
        {"beyond the image", "1 1 2 2 2 32\n", true, 1, "RLE covers 5 pixels"},
        {"other image size", "1 1 2 3 2 33\n", true, 1, "mask size 3x2 is not the image's 2x2"},
        {"cut inside a count", "1 1 2 2 2 1Q\n", true, 1, "RLE ends inside a count"},
        {"five fields", "1 1 2 2 2\n", true, 1, "5 fields"},
        {"overlap", "1 1 2 2 2 121\n1 2 2 2 2 04\n", false, 2, "masks overlap in frame 1"},
        {"duplicate id", "1 1 2 2 2 13\n1 1 2 2 2 013\n", false, 2, "id 1 appears twice"},
    };
    for (const Bad &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            sye::parse_mask_file(c.text, "m.txt", info, c.ground_truth);
            ADD_FAILURE() << "accepted";
        } catch (const sye::InputError &e) {
            EXPECT_EQ(e.line(), c.line) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

} // namespace
