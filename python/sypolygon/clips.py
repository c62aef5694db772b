"""The clips of sypolygon.torch and sypolygon.shards: which frames of a
sequence a clip takes, drawn from the sequence's own seed with splitmix64,
as sy-render draws its scenes, so that a clip is the same in every run."""

_MASK = (1 << 64) - 1
_GOLDEN = 0x9E3779B97F4A7C15
# The clip stream: a splitmix64 generator started from the state
# seed * 2^32 ^ _CLIP_STREAM, apart from the streams that draw the scene.
_CLIP_STREAM = 0x082EFA98EC4E6C89


class _SplitMix64:
    """Vigna's splitmix64, as sy-render draws its scenes with it."""

    def __init__(self, state):
        self.state = state & _MASK

    def next(self):
        self.state = (self.state + _GOLDEN) & _MASK
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & _MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & _MASK
        return z ^ (z >> 31)

    def whole(self, lo, hi):
        """A whole number in lo..hi: lo + ((next >> 32) * (hi - lo + 1) >> 32)."""
        return lo + (((self.next() >> 32) * (hi - lo + 1)) >> 32)


def clip_frames(seed, frames, length, interval=(1, 1)):
    """The frame numbers (from 1) of the clip of a sequence of that seed and
    frames: a generator of splitmix64 started from the state
    seed * 2^32 ^ 0x082efa98ec4e6c89 draws the step k in
    lo..min(hi, (frames - 1) // (length - 1)) and then the first frame's
    offset s in 0..frames - 1 - (length - 1) * k (a whole number in a..b
    being a + ((next >> 32) * (b - a + 1) >> 32)); the clip is frames
    s + 1, s + 1 + k, ..., s + 1 + (length - 1) * k."""
    lo, hi = interval
    if length > frames:
        raise ValueError(f"clip: {length} frames do not fit a sequence of {frames}")
    widest = (frames - 1) // (length - 1) if length > 1 else hi
    if lo > widest:
        raise ValueError(f"interval: a step of {lo} does not fit {length} frames in a sequence of {frames}")
    draws = _SplitMix64((seed << 32) ^ _CLIP_STREAM)
    step = draws.whole(lo, min(hi, widest))
    first = draws.whole(0, frames - 1 - (length - 1) * step)
    return [first + 1 + j * step for j in range(length)]
