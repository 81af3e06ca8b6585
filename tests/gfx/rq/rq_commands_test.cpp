// The recording checks of the layer's command lists, which run before anything reaches the
// context: a command that cannot run leaves the list unexecutable with the first check it
// failed named, as a validation layer's message names it.
#include <gtest/gtest.h>

#include <functional>

#include "gfx/rq/rq_device.h"

namespace {

// close() returns this when a recorded command failed its check.
constexpr uint32_t kInvalidArg = 0x80070057u;

// The sizes here are the limits that both tests below measure against, so changing one moves the
// edge between the commands that pass and those that fail.
struct Resources {
    RqResource buffer, texture, largeTexture, structure, smallStructure;
    RqQueryHeap queries;
    RqRootSignature signature;
    RqPipeline pipeline;  // no program: never compiled

    Resources() {
        buffer.name = 1;
        buffer.size = 256;
        texture.texture = largeTexture.texture = true;
        texture.name = 2;
        largeTexture.name = 3;
        texture.width = texture.height = 4;
        largeTexture.width = largeTexture.height = 8;
        structure.size = 1 << 20;  // structure memory: no GL name
        smallStructure.size = 16;
        // Four queries make 3 the last valid index and 4 the first one past the end.
        queries.queries.resize(4);
    }
};

RqFootprint footprint(uint32_t rowPitch, int height) {
    RqFootprint f;
    f.rowPitch = rowPitch;
    f.height = height;
    return f;
}

// The description keeps the geometry pointer and does not copy what it points to, so the geometry
// must outlive the recording.
RqBuildDesc bottomLevel(const RqGeometryDesc* geometry, RqResource* dest, RqResource* scratch) {
    RqBuildDesc d;
    d.inputs.geometries = geometry;
    d.inputs.geometryCount = 1;
    d.dest = dest;
    d.scratch = scratch;
    return d;
}

}  // namespace

TEST(RqCommands, ACommandThatCannotRunNamesTheCheckItFailed) {
    struct Case {
        const char* check;
        std::function<void(RqCommandList&, Resources&)> record;
    };
    RqGeometryDesc triangles;
    // 300 indices are 100 triangles, far more than the 16 bytes of smallStructure can hold.
    triangles.indexCount = 300;
    // Most cases step just past a limit. The buffer copy ends at 200 + 64 = 264 in a buffer of
    // 256, and a row pitch of 256 puts the second row at the buffer's end. Four query results of
    // eight bytes from 232 also end at 264.
    const Case cases[] = {
        {"copyBufferRegion: the destination range runs past its buffer's end",
         [](RqCommandList& l, Resources& r) { l.copyBufferRegion(&r.buffer, 200, &r.buffer, 0, 64); }},
        {"copyBufferRegion: a texture where a buffer belongs",
         [](RqCommandList& l, Resources& r) { l.copyBufferRegion(&r.texture, 0, &r.buffer, 0, 4); }},
        {"copyBufferToTexture: the level is not one the texture has",
         [](RqCommandList& l, Resources& r) { l.copyBufferToTexture(&r.texture, 1, &r.buffer, RqFootprint{}); }},
        {"copyBufferToTexture: the footprint runs past the source buffer's end",
         [](RqCommandList& l, Resources& r) { l.copyBufferToTexture(&r.texture, 0, &r.buffer, footprint(256, 2)); }},
        {"copyTexture: the destination and source differ in size",
         [](RqCommandList& l, Resources& r) { l.copyTexture(&r.texture, &r.largeTexture); }},
        {"setRootSignature: no root signature", [](RqCommandList& l, Resources&) { l.setRootSignature(nullptr); }},
        {"setPipeline: no pipeline, or one without a compiled program",
         [](RqCommandList& l, Resources& r) { l.setPipeline(&r.pipeline); }},
        {"setRootConstantBuffer: the offset is past the buffer's end",
         [](RqCommandList& l, Resources& r) { l.setRootConstantBuffer(0, &r.buffer, 256); }},
        {"setRootConstants: more than 16 constants",
         [](RqCommandList& l, Resources&) {
             const uint32_t values[17] = {};
             l.setRootConstants(0, values, 17);
         }},
        {"setRootTable: no such root parameter", [](RqCommandList& l, Resources&) { l.setRootTable(8, 0); }},
        {"buildStructure: the destination is not structure memory",
         [&](RqCommandList& l, Resources& r) { l.buildStructure(bottomLevel(&triangles, &r.buffer, &r.structure)); }},
        {"buildStructure: the destination is smaller than the build needs",
         [&](RqCommandList& l, Resources& r) {
             l.buildStructure(bottomLevel(&triangles, &r.smallStructure, &r.structure));
         }},
        {"buildStructure: a top level with instances and no instance buffer",
         [](RqCommandList& l, Resources& r) {
             RqBuildDesc d;
             d.inputs.topLevel = true;
             d.inputs.instanceCount = 2;
             // Destination and scratch are real structure memory, so the missing instance buffer
             // is what the check finds.
             d.dest = d.scratch = &r.structure;
             l.buildStructure(d);
         }},
        {"endQuery: the index is past the heap's end",
         [](RqCommandList& l, Resources& r) { l.endQuery(&r.queries, 4); }},
        {"resolveQueries: the results run past the destination's end",
         [](RqCommandList& l, Resources& r) { l.resolveQueries(&r.queries, 0, 4, &r.buffer, 232); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.check);
        // Resources, device, allocator and list are new for each case, so no message or failure
        // carries over to the next.
        Resources r;
        RqDevice device;
        device.debug = true;
        RqCommandAllocator allocator;
        RqCommandList list;
        list.device = &device;
        list.reset(allocator);
        // A sound command goes first, so the empty allocator at the end shows that a failed list
        // also drops what it recorded before the failure.
        list.barrier();
        c.record(list, r);
        // A sound command after the failed one leaves the first check named.
        list.setRootTable(0, 0);
        EXPECT_EQ(list.close(), kInvalidArg);
        EXPECT_EQ(list.failedCheck, c.check);
        // One message per list is expected, with the same text as failedCheck.
        ASSERT_EQ(device.messages.size(), 1u);
        EXPECT_EQ(device.messages[0].severity, 1);
        EXPECT_EQ(device.messages[0].text, c.check);
        EXPECT_TRUE(allocator.ops.empty());  // the list holds nothing to run
    }
}

TEST(RqCommands, TheSameCommandsWithinTheirLimitsRecordAndAResetForgetsAnEarlierFailure) {
    Resources r;
    RqCommandAllocator allocator;
    RqCommandList list;  // no device: nothing to note
    list.reset(allocator);
    // The sizes differ, 4 by 4 against 8 by 8, which puts the list in the failed state that the
    // next reset has to clear.
    list.copyTexture(&r.texture, &r.largeTexture);
    ASSERT_EQ(list.close(), kInvalidArg);
    ASSERT_FALSE(list.failedCheck.empty());

    list.reset(allocator);
    EXPECT_TRUE(list.failedCheck.empty());
    // This range ends exactly at the buffer's end, 192 + 64 = 256, which is allowed.
    list.copyBufferRegion(&r.buffer, 192, &r.buffer, 0, 64);
    // With a pitch of 128 the two rows fit in the 256 bytes, where the failing case used 256.
    list.copyBufferToTexture(&r.texture, 0, &r.buffer, footprint(128, 2));
    // Offset 255 is the last one inside the buffer; 256 is refused in the test above.
    list.setRootConstantBuffer(7, &r.buffer, 255);
    const uint32_t values[16] = {};
    list.setRootConstants(0, values, 16);
    list.endQuery(&r.queries, 3);
    // From 224 there are 32 bytes left, just enough for four results of eight bytes.
    list.resolveQueries(&r.queries, 0, 4, &r.buffer, 224);
    EXPECT_EQ(list.close(), 0u);
    EXPECT_TRUE(list.failedCheck.empty());
    // One operation for each of the six commands since the reset; the refused texture copy is not
    // among them.
    EXPECT_EQ(allocator.ops.size(), 6u);
}
