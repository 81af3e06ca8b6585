// How the tracer makes every acceleration structure it has (each mesh's, the merged static
// groups', the static top level, the skinned items' and the frame's top level): the inputs of
// a bottom or a top level, the buffers a build needs, and its recording.
#include <algorithm>

#include "gfx/dxr/dxr.h"

RqBuildInputs dxrBottomLevel(const RqGeometryDesc* geometries, uint32_t count, uint32_t flags) {
    RqBuildInputs in;
    in.flags = flags;
    in.geometries = geometries;
    in.geometryCount = count;
    return in;
}

RqBuildInputs dxrTopLevel(RqResource* instances, uint64_t offset, uint32_t count) {
    RqBuildInputs in;
    in.topLevel = true;
    in.flags = kRqBuildPreferFastTrace;
    in.instances = instances;
    in.instancesOffset = offset;
    in.instanceCount = count;
    return in;
}

bool Dxr::sizeStructure(const RqBuildInputs& in, DxrBuffer& result, DxrBuffer& scratch, bool forUpdate,
                        std::vector<DxrBuffer>* retired) {
    RqPrebuildInfo info = device.prebuildInfo(in);
    uint64_t scratchSize = forUpdate ? std::max(info.scratchSize, info.updateScratchSize) : info.scratchSize;
    createBuffer(result, info.resultSize, RqHeap::Default, kRqAllowUnorderedAccess, RqState::AccelerationStructure);
    if (!scratch.resource || scratch.size < scratchSize) {
        if (retired && scratch.resource) retired->push_back(scratch);
        else releaseBuffer(scratch);
        createBuffer(scratch, scratchSize, RqHeap::Default, kRqAllowUnorderedAccess, RqState::UnorderedAccess);
    }
    return result.resource && scratch.resource;
}

void Dxr::recordBuild(const RqBuildInputs& in, const DxrBuffer& result, const DxrBuffer& scratch, bool refit) {
    RqBuildDesc d;
    d.inputs = in;
    if (refit) {
        d.inputs.flags |= kRqBuildPerformUpdate;
        d.source = result.resource;
    }
    d.dest = result.resource;
    d.scratch = scratch.resource;
    list.buildStructure(d);
}

bool Dxr::abandon(std::vector<DxrBuffer>& temporary, const char* why) {
    if (list.open) list.close();
    for (DxrBuffer& b : temporary) releaseBuffer(b);
    temporary.clear();
    return fail(why);
}
