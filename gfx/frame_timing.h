// The 3-D frame's timing: a ring of query slots, and the stamps that bound the timed sections.
#pragma once
#include <cstdint>

// Frames whose timestamps are in flight at once: a slot's stamps are read back when the ring
// comes round to it, so reading never waits on the GPU.
inline constexpr int kTimingRing = 8;

// The frame's stamps: its start, then the end of each timed section in drawing order. A
// section spans from the stamp issued just before its own, so a pass drawn out of this order
// counts alone, and a section whose stamp was not issued is empty.
enum FrameStamp : int {
    kStampStart,
    kStampShadow,
    kStampPre,
    kStampRt,
    kStampCloud,
    kStampZpre,
    kStampShade,
    kStampSky,
    kStampTrans,
    kStampSsr,
    kStampBloom,
    kStampTone,
    kFrameStamps
};

// The timed sections, one for each stamp after the start.
inline constexpr int kFrameSections = kFrameStamps - 1;
// The section a stamp ends (any stamp but the start).
inline constexpr int sectionEndedBy(int stamp) { return stamp - 1; }
// A stamp's bit in a slot's mask of the stamps issued.
inline constexpr uint32_t stampBit(int stamp) { return 1u << stamp; }

// The sections' names, in the timing lines and the benchmarks' counters.
extern const char* const kFrameSectionNames[kFrameSections];
