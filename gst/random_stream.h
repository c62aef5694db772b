// A random() stream of the element's own. The library draws its noise from
// the C library's one process-wide random() stream; a pipeline may hold
// several sources, each of which must draw exactly the numbers that
// sy-render draws for its seed. So each source keeps its own state and puts
// it in place, under one lock shared by all of them, only while it draws.
#pragma once

#include <array>
#include <cstdint>

namespace sygst {

class RandomStream {
public:
    RandomStream() = default;
    RandomStream(const RandomStream &) = delete;
    RandomStream &operator=(const RandomStream &) = delete;

    // Starts the stream afresh from the seed, as srandom(seed) does for the
    // C library's own state (128 bytes of state: the same generator).
    void reseed(uint32_t seed);

    // Runs draw() with this stream as the process's random() stream and
    // puts the previous stream back afterwards, also when draw() throws.
    template <typename Draw> auto with(Draw &&draw) {
        const Use use(*this);
        return draw();
    }

private:
    class Use {
    public:
        explicit Use(RandomStream &stream);
        ~Use();
        Use(const Use &) = delete;
        Use &operator=(const Use &) = delete;

    private:
        char *previous_;
    };

    // random()'s state is an array of 32-bit words.
    alignas(int32_t) std::array<char, 128> state_{};
    bool seeded_ = false;
};

} // namespace sygst
