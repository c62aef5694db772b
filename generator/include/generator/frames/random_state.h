// A random() state of a run's own. The library draws every number from the
// C library's one process-wide random() state and never seeds it; a front
// end that renders several runs in one process (the Python shim, the
// GStreamer element), each of which must draw exactly what sy-render draws
// for its seed, keeps each run's state here and puts it in place only while
// the run draws.
//
// Every switch happens under one lock of the whole process, taken by every
// RandomState of every front end, so the state that a run finds current,
// and puts back afterwards, is always the host program's own and never
// another run's (which may be freed by the time it would be restored). Code
// of the process that calls random() from another thread while a run draws
// still draws from that run's state: nothing can stop it.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>

namespace syr {

// The lock. Every copy of the core (it is a static library, linked into the
// shim and into the GStreamer plugin, which one process may load both) must
// share it: an inline function's static of default visibility is one object
// for the whole process, since the compiler makes it a unique symbol that
// the dynamic linker binds once, even across libraries loaded apart.
[[gnu::visibility("default")]] inline std::mutex &random_state_lock() {
    static std::mutex lock;
    return lock;
}

class RandomState {
public:
    // Seeded as srandom(seed) seeds the C library's own state: 128 bytes,
    // the same generator, so a run draws the numbers that sy-render draws.
    explicit RandomState(uint32_t seed);
    RandomState(const RandomState &) = delete;
    RandomState &operator=(const RandomState &) = delete;

    // Starts the state afresh, as the constructor does.
    void reseed(uint32_t seed);

    // Runs draw() with this state as the process's random() state, under
    // the lock, and puts the state that was current back afterwards, also
    // when draw() throws. draw() must not use another RandomState.
    template <typename Draw> decltype(auto) with(Draw &&draw) {
        const Use use(*this);
        return draw();
    }

private:
    class Use {
    public:
        explicit Use(RandomState &state);
        ~Use();
        Use(const Use &) = delete;
        Use &operator=(const Use &) = delete;

    private:
        std::unique_lock<std::mutex> lock_;
        char *previous_;
    };

    // random()'s state is an array of 32-bit words.
    alignas(int32_t) std::array<char, 128> state_{};
};

} // namespace syr
