// The ray tracer's frame: the scene kept in step with the renderer's, the skinned meshes
// skinned and their structures refitted, the frame's top level of moving objects built, the
// occlusion and reflection shaders run and their results copied into the shared textures,
// all behind a wait for the renderer's signal and ending with a signal of its own.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "gfx/dxr/dxr.h"
#include "platform/sdl/gl.h"

namespace {

// Stride of one vertex, shared by the merged buffer and the skinned output, so the same byte
// arithmetic addresses either.
constexpr uint32_t kVertexBytes = sizeof(Vertex);
// The skinned items' structures are refitted every frame and made anew now and then.
constexpr uint32_t kSkinnedBuild = kRqBuildAllowUpdate | kRqBuildPreferFastBuild;
// A frame slot's timestamps: recording begins, the structures are built, the traces are done.
// Each slot has four queries and 32 bytes of the readback buffer.
enum : uint32_t { kStampBegun, kStampBuilt, kStampTraced, kStamps };
// Three of the four queries are used, and resolving them writes 24 bytes of the slot's 32. Slot 1
// therefore starts at query 4 and at byte 32.
constexpr uint32_t kSlotQueries = 4;
constexpr uint64_t kSlotReadback = 32;

// Packs the camera, sun, sky and switches into the block that uploadFrame copies to the front of
// the slot's buffer. The matrix is the inverse of projection times view, which takes clip space
// back to world space.
DxrConstants constantsOf(const DxrInput& g, int32_t frameCount, int width, int height) {
    DxrConstants c{};
    Mat4 inv = g.proj.mul(g.view).inverse();
    std::memcpy(c.invViewProj, inv.m, sizeof c.invViewProj);
    c.eye[0] = g.eye.x, c.eye[1] = g.eye.y, c.eye[2] = g.eye.z;
    c.frameCount = float(frameCount);
    // A sun direction of practically zero length stays zero, since normalizing it would divide by
    // almost nothing.
    Vec3 sun = g.sunDir.lengthSq() > 1e-24f ? normalize(g.sunDir) : Vec3{0, 0, 0};
    c.sunDir[0] = sun.x, c.sunDir[1] = sun.y, c.sunDir[2] = sun.z;
    c.sunIntensity = g.sunIntensity;
    c.sunColor[0] = g.sunColor.x, c.sunColor[1] = g.sunColor.y, c.sunColor[2] = g.sunColor.z;
    c.sunCone = g.soft ? 0.02f : 0.006f;
    for (int i = 0; i < 9; ++i) {
        c.sh[i][0] = g.sh[i].x;
        c.sh[i][1] = g.sh[i].y;
        c.sh[i][2] = g.sh[i].z;
    }
    c.fogDensity = g.fogDensity;
    c.envIntensity = g.envIntensity;
    c.wet = g.wet ? 1.0f : 0.0f;
    c.one = 1;
    c.lampScale = g.lampScale;
    c.width = float(width);
    c.height = float(height);
    return c;
}

}  // namespace

// The order of calls matters. The scene and the static top level are settled first, then
// matchSkinnedItems pairs structures with items before gatherFrameInstances takes their addresses.
// The resulting count sizes the buffers that uploadFrame and writeSlotTable fill. Nothing of the
// frame is recorded until all of that has succeeded.
bool Dxr::trace(const DxrInput& input, uint64_t waitValue, uint64_t signalValue) {
    if (!ready || !shared[0]) return false;
    if (!keepSceneInStep(input)) return false;
    int slot = beginFrameSlot();
    if (!keepStaticTopLevel(input) || !matchSkinnedItems(input)) return false;
    gatherFrameInstances(input);
    uint32_t moving = uint32_t(frameInstances.size());
    DxrFrameLayout layout = dxrFrameLayout(input.bones.size(), moving);
    if (!ensureFrameBuffers(slot, layout, moving)) return false;
    uploadFrame(slot, input, layout);
    writeSlotTable(slot, layout, moving, input.bones.size());

    beginRecording(slot);
    // Skinning writes the vertices that the refits read, and the refits settle the bottom levels
    // that the frame's top level points to, so these three keep this order.
    recordSkinning(slot);
    recordSkinnedRefits();
    recordFrameTopLevel(slot, layout, moving);
    stampTime(slot, kStampBuilt);
    recordTraces(slot);
    stampTime(slot, kStampTraced);
    resolveTimes(slot);
    recordSharedCopies();
    if (!submit(slot, waitValue, signalValue)) return false;

    status = dxrStatistics(status, staticMaterialCount, staticInstanceCount, moving, skinned.size(), buildMs, traceMs);
    return true;
}

// Does nothing while the mesh count, texture count and version match those of the last build. When
// the rebuild fails, ready is cleared, so later calls of trace return false at once instead of
// trying again each frame.
bool Dxr::keepSceneInStep(const DxrInput& input) {
    if (input.meshCount == meshCount && input.textureCount == textureCount && input.sceneVersion == sceneVersion)
        return true;
    sceneVersion = input.sceneVersion;
    // Each texture takes one descriptor starting at kDxrTextureBase, so a larger count would write
    // past the end of the heap.
    if (input.textureCount + kDxrTextureBase > heap.entries.size()) return fail("scene too large");
    if (buildStaticScene(input)) return true;
    ready = false;
    if (status.empty()) status = "scene too large";
    return false;
}

// Alternates between slots 0 and 1. The wait comes before anything of the slot is touched, because
// its allocator, upload buffer, descriptors and readback bytes may still be in use by the GPU
// until then.
int Dxr::beginFrameSlot() {
    int slot = frameCount & 1;
    frameCount += 1;
    waitFence(slotFence[slot]);  // the slot's last use, two frames ago
    // Its timestamps from then: the build and the trace, smoothed.
    if (queryHeap && readback.resource && frameCount > 2) {
        uint64_t t[kStamps];
        std::memcpy(t, readback.mapped + uint64_t(slot) * kSlotReadback, sizeof t);
        // The differences are unsigned, so a pair of stamps that does not increase is skipped
        // rather than turned into a huge time.
        if (t[kStampBegun] < t[kStampTraced]) {
            auto ms = [&](uint64_t ticks) { return float(double(ticks) * 1000.0 / double(timestampFrequency)); };
            // An exponential average. At 10,000,000 ticks a second, 20,000 ticks are 2 ms, and a
            // previous value of 1.0 moves to 1.1.
            buildMs = 0.9f * buildMs + 0.1f * ms(t[kStampBuilt] - t[kStampBegun]);
            traceMs = 0.9f * traceMs + 0.1f * ms(t[kStampTraced] - t[kStampBuilt]);
        }
    }
    return slot;
}

// Rebuilds when the key differs or no structure exists; releaseScene brings about both after a
// scene rebuild. The key holds list lengths and not their contents, so a change at equal length is
// noticed through sceneVersion.
bool Dxr::keepStaticTopLevel(const DxrInput& input) {
    uint64_t key = dxrStaticKey(input.batches.size(), input.staticItems.size(), input.instRows.size(), meshCount,
                                input.sceneVersion);
    return (key == staticKey && staticTlas.resource) || buildStaticTopLevel(input, key);
}

bool Dxr::tracesItem(const DrawItem& it) const { return traces(it.mesh, it.material); }

// Entry k of skinned belongs to the k-th traced item with bones. The structures are kept while the
// sequence of meshes is the same: 5, 5, 9 followed by 5, 9 or by 9, 5, 5 remakes them all.
bool Dxr::matchSkinnedItems(const DxrInput& input) {
    frameSkinnedItems.clear();
    for (size_t i = 0; i < input.frameItems.size(); ++i)
        if (input.frameItems[i].boneOffset >= 0 && tracesItem(input.frameItems[i])) frameSkinnedItems.push_back(int(i));
    bool same = frameSkinnedItems.size() == skinned.size();
    for (size_t k = 0; same && k < skinned.size(); ++k)
        same = skinned[k].mesh == input.frameItems[size_t(frameSkinnedItems[k])].mesh;
    if (!same && !remakeSkinned(input)) return false;
    // Bone offsets are taken afresh even when the structures are kept, as an item's bones may lie
    // elsewhere in this frame's list.
    for (size_t k = 0; k < skinned.size(); ++k)
        skinned[k].boneOffset = input.frameItems[size_t(frameSkinnedItems[k])].boneOffset;
    return true;
}

// Waits for the last submitted frame, since either slot may still be reading the old output and
// structures. Each item gets its own range of one shared output buffer, even when two items use
// the same mesh.
bool Dxr::remakeSkinned(const DxrInput& input) {
    waitFence(lastSignal);
    releaseSkinned();
    skinned.assign(frameSkinnedItems.size(), SkinnedBlas{});
    uint32_t total = 0;
    for (size_t k = 0; k < skinned.size(); ++k) {
        SkinnedBlas& s = skinned[k];
        s.mesh = input.frameItems[size_t(frameSkinnedItems[k])].mesh;
        // A running sum: items of 100 and 250 vertices start at 0 and 100, and the total is 350.
        s.outFirst = total;
        s.outCount = vertexCount[size_t(s.mesh)];
        total += s.outCount;
    }
    bool made = true;
    if (total > 0)
        made = createBuffer(skinOutput, uint64_t(total) * kVertexBytes, RqHeap::Default, kRqAllowUnorderedAccess,
                            RqState::UnorderedAccess);
    for (SkinnedBlas& s : skinned) {
        // This description serves for sizing, which depends on counts and formats. The item's own
        // place in the output is filled in by recordSkinnedRefits.
        RqGeometryDesc geo = meshGeometry(size_t(s.mesh));
        geo.vertexBuffer = skinOutput.resource;
        RqBuildInputs in = dxrBottomLevel(&geo, 1, kSkinnedBuild);
        made = sizeStructure(in, s.blas, s.scratch, true, nullptr) && made;
    }
    return made || fail("out of memory for ray tracing");
}

// Materials and instances grow together, so an instance's id is the index of its material. The
// filter must agree with matchSkinnedItems, because nextSkinned walks the skinned entries in the
// same item order.
void Dxr::gatherFrameInstances(const DxrInput& input) {
    frameMaterials.clear();
    frameInstances.clear();
    size_t nextSkinned = 0;
    for (const DrawItem& it : input.frameItems) {
        if (!tracesItem(it)) continue;
        // Bit 0 marks shadow casters and bit 1 is set on all instances, so a ray with mask 1
        // passes by whatever casts no shadow.
        uint32_t id = uint32_t(frameInstances.size()), mask = it.castsShadow ? 3u : 2u;
        if (it.boneOffset >= 0) {
            const SkinnedBlas& s = skinned[nextSkinned++];
            frameMaterials.push_back(instanceMaterial(it.material, nullptr, it.mesh, true, s.outFirst));
            // The item's world matrix is not applied here; the skinned vertices are used where
            // skinning put them.
            frameInstances.push_back(dxrInstance(kDxrIdentityRows, id, mask, s.blas.resource->address));
        } else {
            frameMaterials.push_back(instanceMaterial(it.material, nullptr, it.mesh, false, vertexOffset[size_t(it.mesh)]));
            float rows[12];
            dxrRows(it.world, rows);
            frameInstances.push_back(dxrInstance(rows, id, mask, meshBlas[size_t(it.mesh)].resource->address));
        }
    }
}

// Each slot has its own upload buffer, grown to one and a half times the need so that small
// increases do not reallocate. The top level and its scratch are shared by both slots, hence the
// wait before they are replaced.
bool Dxr::ensureFrameBuffers(int slot, const DxrFrameLayout& layout, uint32_t moving) {
    if (frameUpload[slot].size < layout.needed) {
        waitFence(lastSignal);
        releaseBuffer(frameUpload[slot]);
        createBuffer(frameUpload[slot], layout.needed + layout.needed / 2, RqHeap::Upload, 0, RqState::GenericRead);
    }
    if (frameCapacity < moving + 1) {
        waitFence(lastSignal);
        releaseBuffer(frameTlas);
        releaseBuffer(frameScratch);
        frameCapacity = dxrFrameCapacity(moving);
        sizeStructure(dxrTopLevel(nullptr, 0, frameCapacity), frameTlas, frameScratch, false, nullptr);
    }
    if (!frameUpload[slot].resource || !frameTlas.resource || !frameScratch.resource)
        return fail("out of memory for ray tracing");
    return true;
}

void Dxr::uploadFrame(int slot, const DxrInput& input, const DxrFrameLayout& layout) {
    uint8_t* up = frameUpload[slot].mapped;
    DxrConstants constants = constantsOf(input, frameCount, width, height);
    std::memcpy(up, &constants, sizeof constants);
    for (size_t b = 0; b < input.bones.size(); ++b) {
        float rows[12];
        dxrRows(input.bones[b], rows);
        // Bones start at byte 512, behind the constants, as three rows of four floats each. Bone 2
        // lies at byte 608; dxrFrameLayout counts on the same numbers.
        std::memcpy(up + 512 + b * 48, rows, sizeof rows);
    }
    rqCopy(up + layout.materialsAt, frameMaterials.data(), frameMaterials.size() * sizeof(RtMaterial));
    rqCopy(up + layout.instancesAt, frameInstances.data(), frameInstances.size() * sizeof(RqInstanceDesc));
}

// Rewrites the slot's whole table each frame, as buffers may have been replaced since its last
// use. Raw views count 4-byte words, and structured views count elements of the given stride.
void Dxr::writeSlotTable(int slot, const DxrFrameLayout& layout, uint32_t moving, size_t bones) {
    // With nothing skinned there is no output buffer, so a placeholder keeps both views bound to a
    // real resource.
    RqResource* skinTarget = skinOutput.resource ? skinOutput.resource : placeholder.resource;
    uint64_t skinWords = (skinOutput.resource ? skinOutput.size : placeholder.size) / 4;
    writeSlot(slot, kSlotStaticScene, staticTlas.resource);
    writeSlot(slot, kSlotMergedVertices, vertexBuffer.resource, 0, vertexBuffer.size / 4);
    writeSlot(slot, kSlotMergedIndices, indexBuffer.resource, 0, indexBuffer.size / 4);
    writeSlot(slot, kSlotSkinnedVertices, skinTarget, 0, skinWords);
    writeSlot(slot, kSlotStaticMaterials, staticUpload.resource, 0, std::max(1u, staticMaterialCount), 64);
    writeSlot(slot, kSlotDepthBits, shared[0]);
    writeSlot(slot, kSlotNormalRough, shared[1]);
    writeSlot(slot, kSlotMovingScene, frameTlas.resource);
    // The view starts at an element index, so materialsAt has to be a multiple of 64. The count is
    // at least one so that the view is never empty.
    writeSlot(slot, kSlotFrameMaterials, frameUpload[slot].resource, layout.materialsAt / 64, std::max(1u, moving), 64);
    writeSlot(slot, kSlotTransformRows, staticUpload.resource, transformOffset / 16,
              std::max(1u, 3 * staticMaterialCount), 16);
    writeSlot(slot, kSlotOcclusion, occlusion);
    writeSlot(slot, kSlotReflection, reflection);
    writeSlot(slot, kSlotSkinSource, vertexBuffer.resource, 0, vertexBuffer.size / 4);
    // Element 32 of 16 bytes is byte 512, where uploadFrame puts the bones. Ten bones make 30
    // rows.
    writeSlot(slot, kSlotSkinBones, frameUpload[slot].resource, 32, std::max<uint64_t>(1, 3 * bones), 16);
    writeSlot(slot, kSlotSkinOutput, skinTarget, 0, skinWords);
}

void Dxr::beginRecording(int slot) {
    list.reset(allocators[slot]);
    list.setDescriptorHeap(&heap);
    stampTime(slot, kStampBegun);
}

void Dxr::stampTime(int slot, uint32_t stamp) { list.endQuery(queryHeap, uint32_t(slot) * kSlotQueries + stamp); }

void Dxr::resolveTimes(int slot) {
    list.resolveQueries(queryHeap, uint32_t(slot) * kSlotQueries, kStamps, readback.resource,
                        uint64_t(slot) * kSlotReadback);
}

// One dispatch per item reads the mesh's vertices in the merged buffer and writes the item's range
// of the output.
void Dxr::recordSkinning(int slot) {
    if (skinned.empty()) return;
    // A newly created output is already in the unordered access state, so the first recording
    // after a remake needs no transition.
    if (!skinOutputFresh) list.barrier();
    list.setRootSignature(&skinSignature);
    list.setPipeline(&skinPipeline);
    list.setRootTable(1, dxrSlotIndex(slot, kDxrSkinTable));
    for (const SkinnedBlas& s : skinned) {
        const uint32_t args[4] = {vertexOffset[size_t(s.mesh)], s.outFirst, s.outCount, uint32_t(s.boneOffset)};
        list.setRootConstants(0, args, 4);
        // Groups cover 64 vertices, rounded up: 130 vertices take 3 groups.
        list.dispatch((s.outCount + 63) / 64, 1, 1);
    }
    // The skinning writes must finish before the structure builds read these vertices.
    list.uavBarrier(skinOutput.resource);
    list.barrier();
    skinOutputFresh = false;
}

void Dxr::recordSkinnedRefits() {
    if (skinned.empty()) return;
    // A refit moves the boxes but keeps the old tree, which suits the mesh less as the pose
    // drifts. A full build on each 240th frame renews it; a structure not yet built gets one too.
    bool rebuild = frameCount % 240 == 0;
    for (SkinnedBlas& s : skinned) {
        RqGeometryDesc geo = meshGeometry(size_t(s.mesh));
        geo.vertexBuffer = skinOutput.resource;
        // Indices count from the mesh's first vertex, so moving the vertex start to the item's
        // range lets the original indices serve unchanged.
        geo.vertexOffset = uint64_t(s.outFirst) * kVertexBytes;
        recordBuild(dxrBottomLevel(&geo, 1, kSkinnedBuild), s.blas, s.scratch, s.built && !rebuild);
        s.built = true;
    }
    list.barrier();
}

void Dxr::recordFrameTopLevel(int slot, const DxrFrameLayout& layout, uint32_t moving) {
    recordBuild(dxrTopLevel(frameUpload[slot].resource, layout.instancesAt, moving), frameTlas, frameScratch);
    // The traces that follow read this structure, so its build must be complete first.
    list.uavBarrier(frameTlas.resource);
    list.barrier();  // shared textures 0 and 1 to shader resources
}

// Both shaders share one root signature, so the bindings set here serve both dispatches. The
// texture table is common to the two slots, while the other bindings are the slot's own.
void Dxr::recordTraces(int slot) {
    list.setRootSignature(&traceSignature);
    list.setRootConstantBuffer(0, frameUpload[slot].resource, 0);
    list.setRootTable(1, dxrSlotIndex(slot, kDxrTraceTable));
    list.setRootTable(2, kDxrTextureBase);
    uint32_t gx, gy;
    list.setPipeline(&shadowPipeline);
    dxrShadowGroups(width, height, gx, gy);
    list.dispatch(gx, gy, 1);
    list.setPipeline(&tracePipeline);
    dxrTraceGroups(width, height, gx, gy);
    list.dispatch(gx, gy, 1);
}

void Dxr::recordSharedCopies() {
    list.barrier();  // targets to copy sources, shared 2 and 3 to copy destinations
    list.copyTexture(shared[2], occlusion);
    list.copyTexture(shared[3], reflection);
    list.barrier();
}

// The wait and the signal are queued for the GPU and do not block the CPU. The wait keeps the
// traces from reading the shared inputs before the renderer has signalled.
bool Dxr::submit(int slot, uint64_t waitValue, uint64_t signalValue) {
    if (!closeList()) {
        ready = false;
        return false;
    }
    queue.wait(*fence, waitValue);
    queue.execute(list);
    queue.signal(*fence, signalValue);
    // Stored once the signal is queued. After a failed close the old values stay, so no later wait
    // is for a value that was never going to be signalled.
    lastSignal = slotFence[slot] = signalValue;
    dumpDebugLog();
    if (uint32_t reason = device.removedReason()) {
        char text[64];
        std::snprintf(text, sizeof text, "GPU device removed (%08lx)", static_cast<unsigned long>(reason));
        return fail(text);
    }
    return true;
}
