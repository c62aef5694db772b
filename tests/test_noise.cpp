// Gaussian samples and clamped noisy values on the random() stream.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <limits>

#include "reference_noise.h"
#include "sy_noise.h"

namespace {

// Numbers that the next random() calls return instead of the C library's
// stream; empty means the real stream.
std::deque<long> g_scripted;

} // namespace

// The library calls random() through the dynamic linker, so this definition
// (the test program exports its symbols) sees every number it draws. It lets
// a test feed the extreme draws (0, 2^31 - 64 and above) that a seeded stream
// would take billions of numbers to reach.
extern "C" __attribute__((visibility("default"))) long random() noexcept {
    if (!g_scripted.empty()) {
        const long r = g_scripted.front();
        g_scripted.pop_front();
        return r;
    }
    using Fn = long (*)();
    static const auto next = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "random"));
    return next();
}

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

uint32_t bits(float f) {
    return std::bit_cast<uint32_t>(f);
}

struct Scripted {
    explicit Scripted(std::initializer_list<long> numbers) { g_scripted.insert(g_scripted.end(), numbers); }
    ~Scripted() { g_scripted.clear(); }
    Scripted(const Scripted &) = delete;
    Scripted &operator=(const Scripted &) = delete;
    bool all_used() const { return g_scripted.empty(); }
};

TEST(NoiseRandn, MatchesTheIndependentModelOnASeededStream) {
    // Bit for bit, over many draws and a spread of deviations, and two seeds.
    const float deviations[] = {1.0f, 0.05f, -0.3f, 1e-30f, 7.5e20f, 0.0f};
    for (unsigned seed : {1u, 20240611u}) {
        srandom(seed);
        sytest::NoiseReplay replay(seed);
        for (int i = 0; i < 20000; ++i) {
            const float s = deviations[i % 6];
            const float got = sy_noise_get_randn(s);
            const float want = replay.next_randn(s);
            if (std::isnan(want)) {
                ASSERT_TRUE(std::isnan(got)) << "seed " << seed << " sample " << i;
            } else {
                ASSERT_EQ(bits(got), bits(want)) << "seed " << seed << " sample " << i << " s " << s;
            }
        }
        // Both streams advanced in step.
        const long next = sytest::next_number();
        EXPECT_EQ(sytest::position_of(seed, next, 1u << 20), static_cast<long>(replay.used()));
    }
}

TEST(NoiseRand, MatchesTheIndependentModelOnASeededStream) {
    struct Args {
        float v, lo, hi, s;
    };
    const Args args[] = {{0.5f, 0.0f, 1.0f, 0.1f}, {0.0f, 0.0f, 1.0f, 0.5f},  {1.0f, 0.0f, 1.0f, 0.02f},
                         {0.3f, 0.2f, 0.4f, 1.0f}, {2.0f, -1.0f, 3.0f, -2.f}, {0.7f, 0.0f, 1.0f, 0.0f}};
    const unsigned seed = 99;
    srandom(seed);
    sytest::NoiseReplay replay(seed);
    for (int i = 0; i < 20000; ++i) {
        const Args &a = args[i % 6];
        ASSERT_EQ(bits(sy_noise_get_rand(a.v, a.lo, a.hi, a.s)), bits(replay.next_rand(a.v, a.lo, a.hi, a.s)))
            << "sample " << i;
    }
}

TEST(NoiseDraws, TwoNumbersPerSampleAndNoneForZeroDeviation) {
    const unsigned seed = 7;
    EXPECT_EQ(sytest::draws_consumed(seed, [] { sy_noise_get_randn(1.0f); }), 2);
    EXPECT_EQ(sytest::draws_consumed(seed, [] { sy_noise_get_randn(0.0f); }), 2);
    EXPECT_EQ(sytest::draws_consumed(seed, [] { sy_noise_get_rand(0.5f, 0.0f, 1.0f, 0.2f); }), 2);
    EXPECT_EQ(sytest::draws_consumed(seed, [] { sy_noise_get_rand(0.5f, 0.0f, 1.0f, kNaN); }), 2);
    EXPECT_EQ(sytest::draws_consumed(seed,
                                     [] {
                                         for (int i = 0; i < 50; ++i) {
                                             sy_noise_get_rand(0.5f, 0.0f, 1.0f, 0.2f);
                                         }
                                     }),
              100);

    float r = 0.0f;
    EXPECT_EQ(sytest::draws_consumed(seed, [&] { r = sy_noise_get_rand(1.5f, 0.0f, 1.0f, 0.0f); }), 0);
    EXPECT_EQ(r, 1.5f); // no clamp either
    EXPECT_EQ(sytest::draws_consumed(seed, [&] { r = sy_noise_get_rand(-4.0f, 0.0f, 1.0f, -0.0f); }), 0);
    EXPECT_EQ(r, -4.0f);
    EXPECT_EQ(sytest::draws_consumed(seed, [&] { r = sy_noise_get_rand(kNaN, 0.0f, 1.0f, 0.0f); }), 0);
    EXPECT_TRUE(std::isnan(r));
}

TEST(NoiseRandn, NegativeDeviationNegatesTheSample) {
    for (unsigned seed = 1; seed <= 200; ++seed) {
        srandom(seed);
        const float pos = sy_noise_get_randn(0.75f);
        srandom(seed);
        const float neg = sy_noise_get_randn(-0.75f);
        ASSERT_EQ(bits(neg), bits(-pos)) << "seed " << seed;
    }
}

TEST(NoiseRandn, ExtremeDraws) {
    const double two_pi = 6.283185307179586;
    // r1 feeds the logarithm, r2 the cosine.
    struct Case {
        long r1, r2;
        float s;
        float want;
    };
    const Case cases[] = {
        {0, 0, 1.0f, kInf},                 // log 0, cos 0 = 1
        {0, 1L << 30, 1.0f, -kInf},         // cos(pi) < 0
        {0, 1L << 30, -1.0f, kInf},         // sign of s * c
        {0, 0, -2.0f, -kInf},               //
        {2147483584, 12345, 1.0f, 0.0f},    // 2^31 - 64 rounds to 2^31: u1 = 1
        {2147483647, 1L << 30, 3.0f, 0.0f}, // the top of the range as well
        {2147483647, 0, -3.0f, 0.0f},       //
    };
    for (const Case &c : cases) {
        const Scripted script{c.r1, c.r2};
        const float got = sy_noise_get_randn(c.s);
        EXPECT_TRUE(script.all_used());
        // The documented value (either zero for u1 = 1), and bit for bit
        // the independent model, sign of zero included.
        EXPECT_EQ(got, c.want) << c.r1 << ", " << c.r2 << ", s " << c.s << " gave " << got;
        EXPECT_EQ(bits(got), bits(sytest::randn(c.r1, c.r2, c.s))) << c.r1 << ", " << c.r2 << ", s " << c.s;
    }

    // Just below the rounding boundary u1 stays below 1, so the sample is not
    // zero; it is what the formula gives.
    {
        const Scripted script{2147483583, 0};
        const float u1 = 2147483520.0f * 0x1p-31f;
        const auto want =
            static_cast<float>((1.0 * std::sqrt(-2.0 * std::log(static_cast<double>(u1)))) * std::cos(0.0 * two_pi));
        const float got = sy_noise_get_randn(1.0f);
        EXPECT_GT(got, 0.0f);
        EXPECT_EQ(bits(got), bits(want));
    }
    // s = 0 meets m = inf: undefined, NaN.
    {
        const Scripted script{0, 0};
        EXPECT_TRUE(std::isnan(sy_noise_get_randn(0.0f)));
    }
}

TEST(NoiseRand, ClampsInfiniteAndUndefinedSums) {
    struct Case {
        long r1, r2;
        float v, lo, hi, s;
        float want;
    };
    const Case cases[] = {
        {0, 0, 0.5f, 0.0f, 1.0f, 1.0f, 1.0f},             // +inf -> hi
        {0, 1L << 30, 0.5f, 0.0f, 1.0f, 1.0f, 0.0f},      // -inf -> lo
        {2147483584, 777, 0.5f, 0.0f, 1.0f, 1.0f, 0.5f},  // sample 0: the value itself
        {2147483600, 777, 1.5f, 0.0f, 1.0f, 1.0f, 1.0f},  // sample 0, value clamped
        {2147483600, 777, -0.5f, 0.0f, 1.0f, 1.0f, 0.0f}, //
        {2147483584, 777, 0.5f, 0.0f, 1.0f, kInf, 1.0f},  // inf * 0 = NaN -> hi
        {12345, 678, 0.5f, 0.0f, 1.0f, kNaN, 1.0f},       // NaN deviation -> hi
        {12345, 678, 0.5f, 1.0f, 0.0f, 0.1f, 1.0f},       // crossed bounds -> lo
        {0, 0, 0.5f, 1.0f, 0.0f, 1.0f, 1.0f},             //
        {0, 1L << 30, 0.5f, 1.0f, 0.0f, 1.0f, 1.0f},      //
        {12345, 678, kNaN, 0.0f, 1.0f, 0.1f, 1.0f},       // NaN value -> hi
    };
    for (const Case &c : cases) {
        const Scripted script{c.r1, c.r2};
        const float got = sy_noise_get_rand(c.v, c.lo, c.hi, c.s);
        EXPECT_TRUE(script.all_used());
        EXPECT_EQ(got, c.want) << c.r1 << ", " << c.r2 << ": " << c.v << " in [" << c.lo << ", " << c.hi << "] s "
                               << c.s << " gave " << got;
    }
}

TEST(NoiseRand, CrossedBoundsAlwaysGiveLo) {
    srandom(3);
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(sy_noise_get_rand(0.5f, 1.0f, 0.0f, 0.8f), 1.0f);
    }
}

} // namespace
