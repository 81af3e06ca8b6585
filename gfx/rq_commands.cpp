// The ray-query layer's command lists and queue: commands are checked as they are recorded
// and run in order on the GL context when the list is executed. Structure builds run on the
// CPU, several at once on worker threads when no barrier separates them; updates and the
// boxes of top levels are refitted by the layer's kernels.
#include <algorithm>
#include <cstring>

#include "gfx/rq_device.h"
#include "platform/sdl/gl.h"

namespace {

// Recording checks each command's arguments and stores it as an op, while bulky arguments go into
// side vectors of the allocator that the op indexes. A list has to be reset, recorded and closed
// without error before execute accepts it. Execution then replays the ops in order, keeping the
// current heap, pipeline and eight root slots, which become GL bindings just before each dispatch.
// Builds are gathered into runs: inputs are read on the GL thread, workers make the trees, and the
// results are uploaded in recorded order. The map d.structures, keyed by address, carries bounds
// and counts from a build to later updates and top levels.
constexpr uint32_t kInvalidArg = 0x80070057u;  // E_INVALIDARG

// A resource without a GL name of its own is a slice of the one shared buffer d.memory.
GLuint bufferName(const RqDevice& d, const RqResource* r) { return r->name ? r->name : d.memory; }
// The partner of bufferName: a slice starts at its address, an own buffer at zero. An offset added
// to one without the other lands in the wrong place.
uint64_t bufferBase(const RqResource* r) { return r->name ? 0 : r->address; }

// Binds [offset, offset + bytes) of a buffer to a storage block at the alignment GL asks for;
// returns the words between the bound start and `offset`.
uint32_t bindStorageRange(const RqDevice& d, int binding, const RqResource* r, uint64_t offset, uint64_t bytes) {
    // Rounds down to 64 bytes. With start 100 the bind begins at 64, the size grows by 36, and 9
    // words are returned for the shader to skip.
    uint64_t start = bufferBase(r) + offset;
    uint64_t aligned = start & ~uint64_t(63);
    // GL refuses a range of size zero, so an empty one is bound as four bytes.
    uint64_t size = std::max<uint64_t>(bytes + (start - aligned), 4);
    glBindBufferRange(GL_SHADER_STORAGE_BUFFER, GLuint(binding), bufferName(d, r), GLintptr(aligned), GLsizeiptr(size));
    return uint32_t((start - aligned) / 4);
}

// The bytes a CPU build reads: mapped memory, the shadow copy, or (for what shaders wrote) a
// read back from the GPU.
const uint8_t* cpuBytes(const RqDevice& d, const RqResource* r, uint64_t offset, uint64_t bytes,
                        std::vector<uint8_t>& readBack) {
    // Null tells the caller that the range cannot be read. The end of the range is checked before
    // any pointer is formed.
    if (!r || offset + bytes > r->size) return nullptr;
    if (r->mapped) return r->mapped + offset;
    if (r->shadowValid) return r->shadow.data() + offset;
    // The returned pointer now leads into readBack, so that vector must stay alive and unchanged
    // until the build has finished with it.
    readBack.resize(size_t(bytes));
    // This makes the CPU wait until the GPU has finished writing the range, and it needs the GL
    // thread. That is why reading happens before the workers start.
    glGetNamedBufferSubData(bufferName(d, r), GLintptr(bufferBase(r) + offset), GLsizeiptr(bytes), readBack.data());
    return readBack.data();
}

// All that one build needs and produces, so a worker makes no GL call and shares nothing with
// other jobs. The views hold bare pointers into mapped memory, shadow copies or this job's
// readBacks; desc is borrowed from the allocator.
struct BuildJob {
    const RqBuildDesc* desc = nullptr;
    std::vector<RqGeometryView> views;
    std::vector<std::vector<uint8_t>> readBacks;  // one per geometry part read from the GPU
    std::vector<RqInstance> instances;
    std::vector<RqBox> boxes;
    std::vector<uint8_t> blob;
    bool usable = true;
};

// Runs on any worker and touches only element i, so jobs need no lock. The context is the whole
// job vector, which must not be resized meanwhile.
void runJob(size_t i, void* context) {
    BuildJob& j = (*static_cast<std::vector<BuildJob>*>(context))[i];
    // Updates have no CPU part; runBuilds sends them to the GPU after the parallel step.
    if (!j.usable || (j.desc->inputs.flags & kRqBuildPerformUpdate)) return;
    if (j.desc->inputs.topLevel) rqBuildTop(j.instances.data(), j.boxes.data(), j.instances.size(), j.blob);
    else
        rqBuildBottom(j.views.data(), j.views.size(), (j.desc->inputs.flags & kRqBuildAllowUpdate) != 0, j.blob);
}

// Gathers what a CPU build reads, on the GL thread.
void prepareJob(RqDevice& d, BuildJob& j) {
    const RqBuildInputs& in = j.desc->inputs;
    if (in.topLevel) {
        // The blob serves as read-back space here. The descriptors are unpacked into instances
        // before this function returns, so the build may overwrite it later.
        const uint8_t* src =
            cpuBytes(d, in.instances, in.instancesOffset, uint64_t(in.instanceCount) * sizeof(RqInstanceDesc),
                     j.blob);
        // Null is acceptable when there are no instances, which gives an empty top level.
        if (in.instanceCount && !src) {
            j.usable = false;
            return;
        }
        for (uint32_t k = 0; k < in.instanceCount; ++k) {
            RqInstanceDesc desc;
            // Copied out because the source bytes may not be aligned for the struct.
            std::memcpy(&desc, src + size_t(k) * sizeof desc, sizeof desc);
            // The map is filled after the workers finish, so a top level sees the bottom levels
            // registered by earlier runs, not those built in its own run.
            auto info = d.structures.find(desc.structure);
            // An unknown address becomes 0, which traversal skips. The instance is still added, so
            // the later ones keep their index k.
            uint32_t blas = info == d.structures.end() ? 0 : uint32_t(desc.structure);
            // The low 24 bits are the id and the top 8 the mask: 0xFF000005 gives id 5 and mask
            // 0xFF.
            j.instances.push_back(rqInstance(desc.transform, desc.idAndMask & 0xFFFFFFu, desc.idAndMask >> 24,
                                             desc.contributionAndFlags >> 24, blas, k));
            // Instances and boxes run in parallel, so an instance without a structure still gets a
            // box, a default one.
            j.boxes.push_back(blas ? rqTransformBox(info->second.bounds, desc.transform) : RqBox{});
        }
        return;
    }
    // Three slots for each geometry, for positions, indices and transform: geometry 1 uses slots
    // 3, 4 and 5. Slots of parts that need no read back stay empty.
    j.readBacks.resize(size_t(in.geometryCount) * 3);
    for (uint32_t g = 0; g < in.geometryCount; ++g) {
        const RqGeometryDesc& geo = in.geometries[g];
        RqGeometryView v;
        v.stride = geo.vertexStride;
        v.vertexCount = geo.vertexCount;
        v.indexCount = geo.indexCount;
        // The last vertex needs only its 12 bytes of position, not a full stride: 3 vertices of
        // stride 32 take 2 * 32 + 12 = 76 bytes. The test for zero keeps the unsigned count - 1
        // from wrapping.
        uint64_t vbytes = geo.vertexCount ? uint64_t(geo.vertexCount - 1) * geo.vertexStride + 12 : 0;
        v.positions = cpuBytes(d, geo.vertexBuffer, geo.vertexOffset, vbytes, j.readBacks[g * 3]);
        v.indices = reinterpret_cast<const uint32_t*>(
            cpuBytes(d, geo.indexBuffer, geo.indexOffset, uint64_t(geo.indexCount) * 4, j.readBacks[g * 3 + 1]));
        // A transform is 12 floats, 48 bytes; without a buffer the view keeps its default.
        if (geo.transformBuffer)
            v.transform = reinterpret_cast<const float*>(
                cpuBytes(d, geo.transformBuffer, geo.transformOffset, 48, j.readBacks[g * 3 + 2]));
        // A null pointer is a failure only where there was something to read. One unreadable
        // geometry drops the whole build, not just that part.
        if ((vbytes && !v.positions) || (geo.indexCount && !v.indices) || (geo.transformBuffer && !v.transform)) {
            j.usable = false;
            return;
        }
        j.views.push_back(v);
    }
}

// Zeroes one 32-bit word per node at the start of the scratch buffer; null data means fill with
// zeros. It must precede each refit, or the kernel would find the words left by the last one. The
// scratch resource needs a GL buffer of its own.
void clearVisits(const RqResource* scratch, uint32_t nodes) {
    glClearNamedBufferSubData(scratch->name, GL_R32UI, 0, GLsizeiptr(std::max<uint32_t>(nodes, 1) * 4),
                              GL_RED_INTEGER, GL_UNSIGNED_INT, nullptr);
}

// Recomputes the boxes of a top level in place on the GPU. The counts in info must describe the
// structure that now lies at dest, because they size both the clear and the dispatch.
void refitTop(RqDevice& d, const RqResource* dest, const RqResource* scratch, const RqDevice::StructureInfo& info) {
    if (info.leaves == 0) return;
    clearVisits(scratch, info.nodes);
    glUseProgram(d.refitTop);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, kRqMemoryBinding, d.memory);
    glBindBufferRange(GL_SHADER_STORAGE_BUFFER, 28, scratch->name, 0, GLsizeiptr(scratch->size));
    // The kernel gets the address in units of 16 bytes, so it has to be a multiple of 16.
    glProgramUniform1ui(d.refitTop, 40, GLuint(dest->address / 16));
    // One group for every 64 leaves, rounded up: 64 leaves take 1 group, 65 take 2.
    glDispatchCompute((info.leaves + 63) / 64, 1, 1);
    glMemoryBarrier(GL_ALL_BARRIER_BITS);
}

// An update: the source's topology (copied over when it is another structure), its
// triangles and boxes refitted to the geometry as it is now.
void update(RqDevice& d, const RqBuildDesc& b) {
    const RqBuildInputs& in = b.inputs;
    // Without a source the update is in place, and dest itself must have been built before.
    auto info = d.structures.find(b.source ? b.source->address : b.dest->address);
    if (info == d.structures.end() || !b.scratch) return;
    // Held by value, so writing the map entry of dest below cannot disturb it.
    RqDevice::StructureInfo copy = info->second;
    // Both structures lie in the same GL buffer, and GL does not allow the two ranges of such a
    // copy to overlap. An in-place update therefore skips it.
    if (b.source && b.source != b.dest) {
        glCopyNamedBufferSubData(d.memory, d.memory, GLintptr(b.source->address), GLintptr(b.dest->address),
                                 GLsizeiptr(std::min(b.source->size, b.dest->size)));
        // From here on dest counts as a structure of its own, with the source's node and leaf
        // counts, and can be updated or instanced in turn.
        d.structures[b.dest->address] = copy;
    }
    if (in.topLevel) {
        refitTop(d, b.dest, b.scratch, copy);
        return;
    }
    // The kernel takes a single vertex and a single index range, so any other geometry count ends
    // here, after the copy.
    if (in.geometryCount != 1 || copy.leaves == 0) return;
    const RqGeometryDesc& g = in.geometries[0];
    clearVisits(b.scratch, copy.nodes);
    glUseProgram(d.refitBottom);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, kRqMemoryBinding, d.memory);
    // The bind may begin before the data. The words to skip go to the kernel as uniforms 43 and
    // 44, and leaving them out would shift each vertex or index read.
    uint32_t vbase = bindStorageRange(d, 26, g.vertexBuffer, g.vertexOffset, uint64_t(g.vertexCount) * g.vertexStride);
    uint32_t ibase = bindStorageRange(d, 27, g.indexBuffer, g.indexOffset, uint64_t(g.indexCount) * 4);
    glBindBufferRange(GL_SHADER_STORAGE_BUFFER, 28, b.scratch->name, 0, GLsizeiptr(b.scratch->size));
    glProgramUniform1ui(d.refitBottom, 40, GLuint(b.dest->address / 16));
    // The stride is passed in words, so it has to be a multiple of 4.
    glProgramUniform1ui(d.refitBottom, 41, g.vertexStride / 4);
    glProgramUniform1ui(d.refitBottom, 42, std::max<uint32_t>(g.vertexCount, 1));
    glProgramUniform1ui(d.refitBottom, 43, vbase);
    glProgramUniform1ui(d.refitBottom, 44, ibase);
    glDispatchCompute((copy.leaves + 63) / 64, 1, 1);
    glMemoryBarrier(GL_ALL_BARRIER_BITS);
}

// A run of builds with no barrier between them.
void runBuilds(RqDevice& d, const RqBuildDesc* const* builds, size_t count) {
    // Static, so the vector's storage is reused from run to run. This ties the function to one
    // thread and rules out nested calls.
    static std::vector<BuildJob> jobs;
    jobs.clear();
    jobs.resize(count);
    for (size_t i = 0; i < count; ++i) {
        jobs[i].desc = builds[i];
        // The inputs of the whole run are read before any of its results is uploaded.
        if (!(builds[i]->inputs.flags & kRqBuildPerformUpdate)) prepareJob(d, jobs[i]);
    }
    // The loop below reads the blobs, so all jobs must have ended when this returns.
    rqParallelFor(jobs.size(), d.workers, runJob, &jobs);
    for (BuildJob& j : jobs) {
        const RqBuildDesc& b = *j.desc;
        // Updates take their turn among the uploads in recorded order, so one that follows the
        // build of its source in the same run finds its map entry.
        if (b.inputs.flags & kRqBuildPerformUpdate) {
            update(d, b);
            continue;
        }
        // A skipped build leaves dest's memory and its map entry as they were.
        if (!j.usable || j.blob.size() > b.dest->size) {
            d.note(1, "structure build skipped: its inputs could not be read or it outgrew its buffer");
            continue;
        }
        glNamedBufferSubData(d.memory, GLintptr(b.dest->address), GLsizeiptr(j.blob.size()), j.blob.data());
        RqHeader h;
        std::memcpy(&h, j.blob.data(), sizeof h);
        RqDevice::StructureInfo info;
        // Bounds serve later top levels that instance this structure; the node and leaf counts
        // size the scratch clears and dispatches of later refits.
        info.bounds = rqBounds(j.blob.data());
        info.nodes = h.nodeCount;
        info.leaves = h.leafCount;
        d.structures[b.dest->address] = info;
        // The boxes made on the CPU rest on bounds recorded at the last full build, which an
        // update does not change. The kernel works on d.memory, where updates land, so it has the
        // last word.
        if (b.inputs.topLevel && b.scratch) refitTop(d, b.dest, b.scratch, info);
    }
    glUseProgram(0);
}

// The bindings of one dispatch from the root arguments.
struct Root {
    // Which fields count depends on the parameter's kind in the signature: buffer and offset for a
    // constant buffer, first and count for a span of the allocator's constants, table for an index
    // into the heap.
    RqResource* buffer = nullptr;
    uint64_t offset = 0;
    uint32_t table = 0;
    uint32_t first = 0, count = 0;
    // A slot not written since the last signature change is skipped at dispatch.
    bool set = false;
};

// Binds one heap entry at the GL slot that belongs to its register. Buffers, textures and images
// without a resource are passed over, which leaves the earlier binding in place.
void bindDescriptor(const RqDevice& d, const RqPipeline& p, const RqDescriptor& desc, bool uav, uint32_t reg) {
    const RqResource* r = desc.resource;
    switch (desc.kind) {
        case RqView::Structure: {
            int loc = rqStructureLocation(reg);
            // Setting a uniform the program does not use is a GL error, so the mask is asked
            // first. It has 64 bits, so loc must stay below 64. A null structure is passed as 0.
            if (p.activeLocations & (1ull << loc)) glProgramUniform1ui(p.program, loc, r ? GLuint(r->address / 16) : 0);
            break;
        }
        // First and count are in elements: first 10 with stride 16 starts at byte 160. The size is
        // kept at 4 or more because GL refuses empty ranges.
        case RqView::RawBuffer:
        case RqView::StructuredBuffer:
        case RqView::RawBufferUav:
            if (r)
                glBindBufferRange(GL_SHADER_STORAGE_BUFFER, GLuint(rqBufferBinding(uav, reg)), bufferName(d, r),
                                  GLintptr(bufferBase(r) + desc.first * desc.stride),
                                  GLsizeiptr(std::max<uint64_t>(desc.count * desc.stride, 4)));
            break;
        case RqView::Texture:
            if (r) glBindTextureUnit(GLuint(rqTextureUnit(reg, 0)), r->name);
            break;
        case RqView::TextureUav:
            if (r) {
                glBindImageTexture(GLuint(rqImageUnit(reg)), r->name, 0, GL_FALSE, 0, GL_READ_WRITE, r->format);
                desc.resource->writes += 1;  // what shaders store in it
            }
            break;
        case RqView::None:
            break;
    }
}

// Turns the recorded root state into GL bindings and starts the kernel. Bindings are made afresh
// for each dispatch, so changes to the heap's entries up to replay are seen.
void dispatch(RqDevice& d, RqDescriptorHeap* heap, const RqPipeline& p, const Root* roots,
              const RqCommandAllocator& a, const RqOp& op) {
    const RqRootSignature& s = *p.signature;
    glUseProgram(p.program);
    if (d.memoryTexels) glBindTextureUnit(kRqMemoryUnit, d.memoryTexels);
    for (size_t i = 0; i < s.params.size() && i < 8; ++i) {
        const RqParameter& prm = s.params[i];
        const Root& root = roots[i];
        if (!root.set) continue;
        if (prm.kind == RqParam::ConstantBuffer && root.buffer) {
            // Capped at 16384 bytes, the uniform block size that every GL implementation has to
            // support. Recording checked that the offset lies inside the buffer, so the
            // subtraction cannot wrap.
            glBindBufferRange(GL_UNIFORM_BUFFER, GLuint(rqConstantBufferBinding(prm.reg)), bufferName(d, root.buffer),
                              GLintptr(bufferBase(root.buffer) + root.offset),
                              GLsizeiptr(std::min<uint64_t>(root.buffer->size - root.offset, 16384)));
        } else if (prm.kind == RqParam::Constants) {
            // Each constant is a uniform whose location is its place in the parameter, starting at
            // 0; those the program does not use are skipped.
            for (uint32_t c = 0; c < root.count && c < 16; ++c)
                if (p.activeLocations & (1ull << c)) glProgramUniform1ui(p.program, GLint(c), a.constants[root.first + c]);
        } else if (prm.kind == RqParam::Table && heap) {
            // Ranges follow one another in the heap: with the table at 10, ranges of 2 and 3 take
            // entries 10 to 11 and 12 to 14.
            uint32_t at = root.table;
            for (const RqRange& r : prm.ranges) {
                // An unbounded range is bound as one texture array made from the heap at this
                // point. It has no length to move past, so it has to be the last range of its
                // table.
                if (r.count == kRqUnbounded) {
                    glBindTextureUnit(GLuint(rqTextureUnit(r.baseRegister, 1)), rqTextureArray(*heap, at));
                    if (s.sampler) glBindSampler(GLuint(rqTextureUnit(r.baseRegister, 1)), s.sampler);
                    continue;
                }
                for (uint32_t k = 0; k < r.count && at + k < heap->entries.size(); ++k) {
                    const RqDescriptor& desc = heap->entries[at + k];
                    // The shader may write the buffer, after which the CPU copy no longer matches.
                    // Clearing the flag makes a later build read the bytes back from the GPU.
                    if (desc.kind == RqView::RawBufferUav && desc.resource) desc.resource->shadowValid = false;
                    bindDescriptor(d, p, desc, r.uav, r.baseRegister + k);
                }
                at += r.count;
            }
        }
    }
    glDispatchCompute(GLuint(op.x), GLuint(op.y), GLuint(op.z));
}

}  // namespace

// The vectors are cleared together because ops hold indices into the others.
void RqCommandAllocator::reset() {
    ops.clear();
    builds.clear();
    geometries.clear();
    constants.clear();
    footprints.clear();
}

// Starts a new recording and drops what the allocator held, including the ops of any other list
// recorded into it.
void RqCommandList::reset(RqCommandAllocator& a) {
    allocator = &a;
    a.reset();
    open = true;
    error = 0;
}

// A list with an error loses its commands here, and execute refuses it as well, so it never runs
// in part.
uint32_t RqCommandList::close() {
    open = false;
    if (error && allocator) allocator->reset();
    return error;
}

// The reference holds only until the next push, which may move the vector.
RqOp& RqCommandList::push(RqOp::Kind k) {
    allocator->ops.push_back(RqOp{});
    allocator->ops.back().kind = k;
    return allocator->ops.back();
}

// Keeps the first error. Recording goes on, but close will discard all of it.
void RqCommandList::fail() {
    if (!error) error = kInvalidArg;
}

// A barrier that names no resource always ends a run of builds.
void RqCommandList::barrier() {
    if (open) push(RqOp::Barrier);
}

// Naming the resource lets execute carry a run of builds past this barrier when none of them
// writes r.
void RqCommandList::uavBarrier(RqResource* r) {
    if (open) push(RqOp::Barrier).a = r;
}

void RqCommandList::copyBufferRegion(RqResource* dst, uint64_t dstOffset, RqResource* src, uint64_t srcOffset,
                                     uint64_t bytes) {
    if (!open) return;
    if (!dst || !src || dst->texture || src->texture || dstOffset + bytes > dst->size || srcOffset + bytes > src->size)
        return fail();
    RqOp& op = push(RqOp::CopyBuffer);
    op.a = dst;
    op.b = src;
    op.x = dstOffset;
    op.y = srcOffset;
    op.z = bytes;
}

void RqCommandList::copyBufferToTexture(RqResource* dst, int mip, RqResource* src, const RqFootprint& f) {
    if (!open) return;
    // The whole pitch is counted for each row, the last included: offset 512, pitch 1024 and
    // height 4 need 4608 bytes.
    if (!dst || !src || !dst->texture || src->texture || mip < 0 || mip >= dst->mips ||
        f.offset + uint64_t(f.rowPitch) * uint64_t(f.height) > src->size)
        return fail();
    RqOp& op = push(RqOp::CopyToTexture);
    op.a = dst;
    op.b = src;
    op.i = uint32_t(mip);
    // The footprint is stored by value and found again by its index, taken before the push.
    op.j = uint32_t(allocator->footprints.size());
    allocator->footprints.push_back(f);
}

void RqCommandList::copyTexture(RqResource* dst, RqResource* src) {
    if (!open) return;
    if (!dst || !src || !dst->texture || !src->texture || dst->width != src->width || dst->height != src->height)
        return fail();
    RqOp& op = push(RqOp::CopyTexture);
    op.a = dst;
    op.b = src;
}

// A null heap is accepted; dispatches after it leave their tables unbound.
void RqCommandList::setDescriptorHeap(RqDescriptorHeap* heap) {
    if (!open) return;
    push(RqOp::SetHeap).p = heap;
}

void RqCommandList::setRootSignature(const RqRootSignature* s) {
    if (!open) return;
    if (!s) return fail();
    push(RqOp::SetSignature).p = s;
}

void RqCommandList::setPipeline(const RqPipeline* p) {
    if (!open) return;
    if (!p || !p->program) return fail();
    push(RqOp::SetPipeline).p = p;
}

void RqCommandList::setRootConstantBuffer(uint32_t param, RqResource* buffer, uint64_t offset) {
    if (!open) return;
    // Execution indexes its eight root slots by param without another check, so the limit has to
    // be kept here.
    if (!buffer || offset >= buffer->size || param >= 8) return fail();
    RqOp& op = push(RqOp::SetConstantBuffer);
    op.a = buffer;
    op.x = offset;
    op.i = param;
}

void RqCommandList::setRootConstants(uint32_t param, const uint32_t* values, uint32_t count) {
    if (!open) return;
    if (param >= 8 || count > 16) return fail();
    RqOp& op = push(RqOp::SetConstants);
    op.i = param;
    op.j = uint32_t(allocator->constants.size());
    op.k = count;
    // The values are copied, so the caller's array may change or go once this returns.
    allocator->constants.insert(allocator->constants.end(), values, values + count);
}

// The index is not compared with the heap here, since the heap may be set later; dispatch stops at
// its end.
void RqCommandList::setRootTable(uint32_t param, uint32_t heapIndex) {
    if (!open) return;
    if (param >= 8) return fail();
    RqOp& op = push(RqOp::SetTable);
    op.i = param;
    op.j = heapIndex;
}

void RqCommandList::dispatch(uint32_t x, uint32_t y, uint32_t z) {
    if (!open) return;
    RqOp& op = push(RqOp::Dispatch);
    op.x = x;
    op.y = y;
    op.z = z;
}

void RqCommandList::buildStructure(const RqBuildDesc& d) {
    if (!open) return;
    // The sizes depend on the inputs, so they are asked for again at each build. An update is held
    // to its own scratch size.
    RqPrebuildInfo need = device ? device->prebuildInfo(d.inputs) : RqPrebuildInfo{};
    bool updating = (d.inputs.flags & kRqBuildPerformUpdate) != 0;
    // Results are uploaded into d.memory at dest's address, so dest must be a slice of it and not
    // a buffer with its own name.
    if (!d.dest || d.dest->name || d.dest->size < need.resultSize || !d.scratch ||
        d.scratch->size < (updating ? need.updateScratchSize : need.scratchSize) ||
        (d.inputs.topLevel && d.inputs.instanceCount && !d.inputs.instances) ||
        (updating && d.source && d.source->name))
        return fail();
    RqOp& op = push(RqOp::Build);
    op.i = uint32_t(allocator->builds.size());
    op.j = uint32_t(allocator->geometries.size());
    // The copied description still points at the caller's geometries. They are copied as well, and
    // execute redirects the pointer before use.
    allocator->builds.push_back(d);
    allocator->geometries.insert(allocator->geometries.end(), d.inputs.geometries,
                                 d.inputs.geometries + d.inputs.geometryCount);
}

void RqCommandList::endQuery(RqQueryHeap* heap, uint32_t index) {
    if (!open) return;
    if (!heap || index >= heap->queries.size()) return fail();
    RqOp& op = push(RqOp::EndQuery);
    op.p = heap;
    op.i = index;
}

void RqCommandList::resolveQueries(RqQueryHeap* heap, uint32_t first, uint32_t count, RqResource* dst,
                                   uint64_t offset) {
    if (!open) return;
    // Each result takes 8 bytes in the destination.
    if (!heap || !dst || first + count > heap->queries.size() || offset + 8ull * count > dst->size) return fail();
    RqOp& op = push(RqOp::ResolveQueries);
    op.p = heap;
    op.a = dst;
    op.i = first;
    op.j = count;
    op.x = offset;
}

void RqQueue::wait(RqFence& fence, uint64_t value) { fence.waitGpu(value); }

void RqQueue::signal(RqFence& fence, uint64_t value) { fence.signal(value); }

void RqQueue::execute(RqCommandList& list) {
    // A list that is still open, failed or has no allocator is passed over without a message.
    if (list.open || list.error || !list.allocator || !device) return;
    RqDevice& d = *device;
    RqCommandAllocator& a = *list.allocator;
    // Builds point at their geometries in the allocator, now that the vectors stopped growing.
    for (size_t k = 0, g = 0; k < a.ops.size(); ++k) {
        if (a.ops[k].kind != RqOp::Build) continue;
        RqBuildDesc& b = a.builds[a.ops[k].i];
        g = a.ops[k].j;
        // Done at each execution rather than while recording, when a growing vector would have
        // left the pointers dangling.
        b.inputs.geometries = b.inputs.geometryCount ? &a.geometries[g] : nullptr;
    }
    // Heap, pipeline and root arguments start empty, so nothing carries over from the list
    // executed before.
    RqDescriptorHeap* heap = nullptr;
    const RqPipeline* pipeline = nullptr;
    Root roots[8];
    std::vector<const RqBuildDesc*> run;
    for (size_t k = 0; k < a.ops.size(); ++k) {
        const RqOp& op = a.ops[k];
        switch (op.kind) {
            case RqOp::Barrier:
                glMemoryBarrier(GL_ALL_BARRIER_BITS);
                break;
            case RqOp::CopyBuffer: {
                glCopyNamedBufferSubData(bufferName(d, op.b), bufferName(d, op.a), GLintptr(bufferBase(op.b) + op.y),
                                         GLintptr(bufferBase(op.a) + op.x), GLsizeiptr(op.z));
                // A valid shadow copy has to follow the GPU copy. If the source has bytes on the
                // CPU the same range is copied; otherwise the shadow is marked stale and later
                // reads go to the GPU.
                if (op.a->shadowValid) {
                    const uint8_t* src = op.b->mapped ? op.b->mapped : op.b->shadowValid ? op.b->shadow.data() : nullptr;
                    if (src) std::memcpy(op.a->shadow.data() + op.x, src + op.y, size_t(op.z));
                    else op.a->shadowValid = false;
                }
                break;
            }
            case RqOp::CopyToTexture: {
                const RqFootprint& f = a.footprints[op.j];
                glBindBuffer(GL_PIXEL_UNPACK_BUFFER, op.b->name);
                // GL counts the row length in texels of 4 bytes: a pitch of 256 is 64 texels.
                glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(f.rowPitch / 4));
                // With an unpack buffer bound, the last argument is an offset into it, not an
                // address.
                glTextureSubImage2D(op.a->name, GLint(op.i), 0, 0, f.width, f.height, GL_RGBA, GL_UNSIGNED_BYTE,
                                    reinterpret_cast<const void*>(uintptr_t(f.offset)));
                op.a->writes += 1;
                // Both settings are global GL state; left as they are, they would distort the next
                // upload from CPU memory.
                glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
                glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
                break;
            }
            case RqOp::CopyTexture:
                glCopyImageSubData(op.b->name, GL_TEXTURE_2D, 0, 0, 0, 0, op.a->name, GL_TEXTURE_2D, 0, 0, 0, 0,
                                   op.a->width, op.a->height, 1);
                op.a->writes += 1;
                break;
            case RqOp::SetHeap:
                heap = static_cast<RqDescriptorHeap*>(const_cast<void*>(op.p));
                break;
            case RqOp::SetSignature:
                // A new signature gives the slots another meaning, so the old arguments are
                // dropped and must be set again.
                for (Root& r : roots) r = Root{};
                break;
            case RqOp::SetPipeline:
                pipeline = static_cast<const RqPipeline*>(op.p);
                break;
            case RqOp::SetConstantBuffer:
                roots[op.i].buffer = op.a;
                roots[op.i].offset = op.x;
                roots[op.i].set = true;
                break;
            case RqOp::SetConstants:
                roots[op.i].first = op.j;
                roots[op.i].count = op.k;
                roots[op.i].set = true;
                break;
            case RqOp::SetTable:
                roots[op.i].table = op.j;
                roots[op.i].set = true;
                break;
            case RqOp::Dispatch:
                // The layout comes from the pipeline's own signature. Without a pipeline the
                // dispatch is skipped.
                if (pipeline && pipeline->signature) dispatch(d, heap, *pipeline, roots, a, op);
                break;
            case RqOp::Build: {
                // The run goes on past barriers on resources that no build of it writes.
                run.clear();
                // e looks ahead while end marks the last build taken, so barriers after that build
                // are not swallowed.
                size_t e = k, end = k;
                for (; e < a.ops.size(); ++e) {
                    const RqOp& next = a.ops[e];
                    if (next.kind == RqOp::Build) {
                        run.push_back(&a.builds[next.i]);
                        end = e;
                        continue;
                    }
                    // Build A, barrier on C, build B makes one run of two. Build A, barrier on A,
                    // build B makes two runs, since B may read A. Any other kind of op ends the
                    // run too.
                    bool written = std::any_of(run.begin(), run.end(), [&](const RqBuildDesc* b) { return b->dest == next.a; });
                    if (next.kind != RqOp::Barrier || !next.a || written) break;
                }
                runBuilds(d, run.data(), run.size());
                glMemoryBarrier(GL_ALL_BARRIER_BITS);
                // The loop's increment then goes on to the op after the last build, so trailing
                // barriers still run.
                k = end;
                break;
            }
            case RqOp::EndQuery:
                // The GPU writes the time once the commands before this one have completed, so two
                // such queries measure what lies between them.
                glQueryCounter(static_cast<const RqQueryHeap*>(op.p)->queries[op.i], GL_TIMESTAMP);
                break;
            case RqOp::ResolveQueries: {
                const auto* q = static_cast<const RqQueryHeap*>(op.p);
                // With a query buffer the GPU writes the results itself, and the CPU does not wait
                // for them.
                glBindBuffer(GL_QUERY_BUFFER, op.a->name);
                for (uint32_t i = 0; i < op.j; ++i)
                    glGetQueryBufferObjectui64v(q->queries[op.i + i], op.a->name, GL_QUERY_RESULT,
                                                GLintptr(op.x + 8ull * i));
                glBindBuffer(GL_QUERY_BUFFER, 0);
                break;
            }
        }
    }
    glUseProgram(0);
    // Hands the commands to the GPU without waiting for them to finish.
    glFlush();
}
