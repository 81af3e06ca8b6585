// The ray tracer's copy of the scene: merged vertex and index buffers, one structure per
// mesh, the textures with their mip chains, and the static top level, in which the static
// items and the larger instance batches are merged into a few bottom levels.
#include <cstring>

#include "gfx/dxr/dxr.h"
#include "platform/sdl/gl.h"

namespace {

constexpr uint32_t kVertexBytes = sizeof(Vertex);

// The instance already stores its transform by rows, so they are copied straight across, with each
// w as the fourth column.
void rowsOf(const Inst& i, float out[12]) {
    const Vec4* r[3] = {&i.r0, &i.r1, &i.r2};
    for (int k = 0; k < 3; ++k) {
        out[k * 4] = r[k]->x;
        out[k * 4 + 1] = r[k]->y;
        out[k * 4 + 2] = r[k]->z;
        out[k * 4 + 3] = r[k]->w;
    }
}

}  // namespace

// Rows r of a column-major matrix: elements [r], [4 + r], [8 + r], [12 + r].
void dxrRows(const Mat4& m, float out[12]) {
    // Row 1 is elements 1, 5, 9 and 13. The matrix's last row is dropped, as a 3 by 4 instance
    // transform has no place for it.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) out[r * 4 + c] = m.m[c * 4 + r];
}

// The id takes the low 24 bits and the mask the high 8: id 5 with mask 3 packs to 0x03000005. The
// id is cut to 24 bits so that it cannot spill into the mask. With culling disabled, rays hit
// triangles from either side.
RqInstanceDesc dxrInstance(const float rows[12], uint32_t id, uint32_t mask, uint64_t structure) {
    RqInstanceDesc d{};
    std::memcpy(d.transform, rows, sizeof d.transform);
    d.idAndMask = (id & 0xFFFFFFu) | (mask << 24);
    d.contributionAndFlags = kRqInstanceCullDisable << 24;
    d.structure = structure;
    return d;
}

// The range checks come before the lookups, so a mesh of -1 or one past the end is refused without
// reading the arrays. Static and moving objects both pass through here, and callers rely on it
// before taking a structure's address.
bool Dxr::traces(int mesh, const Material& m) const {
    return mesh >= 0 && uint32_t(mesh) < meshCount && indexCount[size_t(mesh)] > 0 && meshBlas[size_t(mesh)].resource &&
           !m.translucent;
}

// Describes a mesh's part of the merged buffers in bytes: a first index of 300 becomes offset
// 1200. No transform is set here; recordMergedStructures adds one, and the skinned code swaps in
// its own vertex buffer.
RqGeometryDesc Dxr::meshGeometry(size_t m) const {
    RqGeometryDesc geo;
    geo.vertexBuffer = vertexBuffer.resource;
    geo.vertexOffset = uint64_t(vertexOffset[m]) * kVertexBytes;
    geo.vertexStride = kVertexBytes;
    geo.vertexCount = vertexCount[m];
    geo.indexBuffer = indexBuffer.resource;
    geo.indexOffset = uint64_t(indexOffset[m]) * 4;
    geo.indexCount = indexCount[m];
    return geo;
}

// Builds the record a shader looks up by instance. The row's colour, if there is one, multiplies
// the base colour component by component. The first vertex refers to the merged buffer, or to the
// skinned output when skinnedFlag is set.
RtMaterial Dxr::instanceMaterial(const Material& m, const Vec4* rowColour, int mesh, bool skinnedFlag,
                                 uint32_t firstVertex) const {
    RtMaterial r;
    Vec4 c = m.base;
    if (rowColour) c = {c.x * rowColour->x, c.y * rowColour->y, c.z * rowColour->z, c.w * rowColour->w};
    r.base[0] = c.x, r.base[1] = c.y, r.base[2] = c.z, r.base[3] = c.w;
    r.emissive[0] = m.emissive.x, r.emissive[1] = m.emissive.y, r.emissive[2] = m.emissive.z;
    r.uvScale = m.uvScale;
    r.metalness = m.metalness;
    r.roughness = m.roughness;
    // An index outside the uploaded textures becomes 0, which keeps it in range, and F_TEX is then
    // not added to the flags.
    bool textured = m.texture >= 0 && uint32_t(m.texture) < textureCount;
    r.texture = textured ? m.texture : 0;
    r.flags = int32_t(m.flags | (textured ? F_TEX : 0u));
    r.firstVertex = int32_t(firstVertex);
    r.indexOffset = mesh >= 0 && size_t(mesh) < indexOffset.size() ? int32_t(indexOffset[size_t(mesh)]) : 0;
    r.skinned = skinnedFlag ? 1 : 0;
    r.pad = 0;
    return r;
}

void Dxr::addTlasInstance(const float rows[12], uint32_t mask, int mesh, const RtMaterial& material) {
    // The id is the list's size before the push below, and so the index of the material about to
    // be added. Pushing the material first would make each id one too high.
    rowInstances.push_back(dxrInstance(rows, uint32_t(buildMaterials.size()), mask, meshBlas[size_t(mesh)].resource->address));
    buildMaterials.push_back(material);
    buildRows.insert(buildRows.end(), rows, rows + 12);
}

// Waits until the GPU is idle because the old scene is released next. The three steps record into
// one command list: uploadGeometry opens it, the others append, and flush runs it. The uploads and
// scratch must live until that has finished.
bool Dxr::buildStaticScene(const DxrInput& input) {
    waitIdle();
    releaseScene();
    std::vector<DxrBuffer> temporary;  // uploads and scratch, released once the list has run
    if (!uploadGeometry(input, temporary) || !recordMeshStructures(temporary) || !uploadTextures(input, temporary))
        return false;
    bool ok = flush();
    dumpDebugLog();
    releaseBuffers(temporary);
    return ok;
}

// The caller must have waited for the GPU. Clearing the static key and the skinned entries makes
// the same frame's keepStaticTopLevel and matchSkinnedItems build anew, since their structures
// were made from the old meshes.
void Dxr::releaseScene() {
    for (DxrBuffer& b : meshBlas) releaseBuffer(b);
    meshBlas.clear();
    releaseBuffer(vertexBuffer);
    releaseBuffer(indexBuffer);
    for (RqResource*& t : textures) device.release(t);
    textures.clear();
    releaseSkinned();
    releaseBuffer(staticTlas);
    releaseBuffer(staticUpload);
    staticKey = 0;
}

void Dxr::releaseSkinned() {
    for (SkinnedBlas& s : skinned) {
        releaseBuffer(s.blas);
        releaseBuffer(s.scratch);
    }
    skinned.clear();
    releaseBuffer(skinOutput);
    // The next output buffer is created ready for writing, so recordSkinning has to skip its first
    // transition.
    skinOutputFresh = true;
}

void Dxr::releaseBuffers(std::vector<DxrBuffer>& buffers) {
    for (DxrBuffer& b : buffers) releaseBuffer(b);
    buffers.clear();
}

// Reads all meshes, lays them end to end and records their copy to video memory. The counts stored
// here are those keepSceneInStep compares on later frames and traces checks indices against.
bool Dxr::uploadGeometry(const DxrInput& input, std::vector<DxrBuffer>& temporary) {
    meshCount = uint32_t(input.meshCount);
    textureCount = uint32_t(input.textureCount);
    std::vector<std::vector<Vertex>> meshVertices(meshCount);
    std::vector<std::vector<uint32_t>> meshIndices(meshCount);
    for (uint32_t m = 0; m < meshCount; ++m) input.readMesh(input.owner, m, meshVertices[m], meshIndices[m]);
    vertexOffset.assign(meshCount, 0);
    indexOffset.assign(meshCount, 0);
    vertexCount.assign(meshCount, 0);
    indexCount.assign(meshCount, 0);
    uint64_t vertices = 0, indices = 0;
    for (uint32_t m = 0; m < meshCount; ++m) {
        // Each mesh starts where the previous one ended: meshes of 100 and 40 vertices start at 0
        // and 100. An empty mesh has a count of 0 and takes no room.
        vertexOffset[m] = uint32_t(vertices);
        indexOffset[m] = uint32_t(indices);
        vertexCount[m] = uint32_t(meshVertices[m].size());
        indexCount[m] = uint32_t(meshIndices[m].size());
        vertices += vertexCount[m];
        indices += indexCount[m];
    }
    meshBlas.assign(meshCount, DxrBuffer{});

    uint64_t vbytes = vertices * kVertexBytes, ibytes = indices * 4;
    DxrBuffer upload;
    createBuffer(vertexBuffer, vbytes, RqHeap::Default, 0, RqState::CopyDest);
    createBuffer(indexBuffer, ibytes, RqHeap::Default, 0, RqState::CopyDest);
    // One upload buffer holds both kinds, vertices first and indices from byte vbytes on.
    createBuffer(upload, vbytes + ibytes, RqHeap::Upload, 0, RqState::GenericRead);
    // Handed over before the check below, so that abandon receives it along with the rest when one
    // of the others failed.
    temporary.push_back(upload);
    if (!vertexBuffer.resource || !indexBuffer.resource || !upload.resource)
        return abandon(temporary, "out of video memory for the ray tracing scene");
    for (uint32_t m = 0; m < meshCount; ++m) {
        rqCopy(upload.mapped + uint64_t(vertexOffset[m]) * kVertexBytes, meshVertices[m].data(),
               size_t(vertexCount[m]) * kVertexBytes);
        if (indexCount[m])
            rqCopy(upload.mapped + vbytes + uint64_t(indexOffset[m]) * 4, meshIndices[m].data(),
                   size_t(indexCount[m]) * 4);
    }
    // The list stays open after this method; the mesh structures and textures are recorded into
    // it.
    list.reset(allocators[0]);
    if (vbytes) list.copyBufferRegion(vertexBuffer.resource, 0, upload.resource, 0, vbytes);
    if (ibytes) list.copyBufferRegion(indexBuffer.resource, 0, upload.resource, vbytes, ibytes);
    list.barrier();  // both to the non-pixel-shader-resource state
    return true;
}

// Builds one bottom level per mesh that has indices, preferring fast tracing because these are
// built once per scene.
bool Dxr::recordMeshStructures(std::vector<DxrBuffer>& temporary) {
    DxrBuffer scratch;
    for (uint32_t m = 0; m < meshCount; ++m) {
        // A mesh without indices keeps an empty entry in meshBlas, which traces refuses, so
        // nothing asks for its address.
        if (!indexCount[m]) continue;
        RqGeometryDesc geo = meshGeometry(m);
        RqBuildInputs in = dxrBottomLevel(&geo, 1, kRqBuildPreferFastTrace);
        if (!sizeStructure(in, meshBlas[m], scratch, false, &temporary)) {
            temporary.push_back(scratch);
            return abandon(temporary, "out of video memory for acceleration structures");
        }
        recordBuild(in, meshBlas[m], scratch);
        // The builds share one scratch buffer, so each must finish with it before the next starts
        // writing there.
        list.uavBarrier(scratch.resource);
    }
    temporary.push_back(scratch);
    return true;
}

// Texture t gets the descriptor at kDxrTextureBase + t, so a material's texture number works
// directly as an index into the table that recordTraces binds.
bool Dxr::uploadTextures(const DxrInput& input, std::vector<DxrBuffer>& temporary) {
    std::vector<RqFootprint> prints;
    for (uint32_t t = 0; t < textureCount; ++t) {
        const CpuTexture src = input.readTexture(input.owner, t);
        // A texture the renderer could not take has no pixels: one clear texel stands in, as
        // the renderer draws it with its all-zero stand-in.
        static const std::vector<uint8_t> clearTexel(4, 0);
        // dxrMipChain copies width * height * 4 bytes without checking, so short or unsized pixel
        // data must be turned away here.
        bool sized = src.width > 0 && src.height > 0 && src.pixels.size() >= size_t(src.width) * size_t(src.height) * 4;
        std::vector<DxrMipLevel> chain =
            sized ? dxrMipChain(src.pixels, src.width, src.height) : dxrMipChain(clearTexel, 1, 1);
        RqResource* tex = device.createTexture(chain[0].width, chain[0].height, int(chain.size()), GL_SRGB8_ALPHA8, 0);
        if (!tex) return abandon(temporary, "texture upload failed");
        textures.push_back(tex);
        uint64_t total = device.footprints(chain[0].width, chain[0].height, int(chain.size()), prints);
        DxrBuffer up;
        bool made = createBuffer(up, total, RqHeap::Upload, 0, RqState::GenericRead);
        temporary.push_back(up);
        if (!made) return abandon(temporary, "texture upload failed");
        for (size_t l = 0; l < chain.size(); ++l) {
            const RqFootprint& f = prints[l];
            // Rows are copied one at a time because the upload's row pitch may be wider than the
            // texels, while the chain's rows are packed tightly.
            for (int row = 0; row < f.height; ++row)
                std::memcpy(up.mapped + f.offset + uint64_t(row) * f.rowPitch,
                            chain[l].pixels.data() + size_t(row) * size_t(f.width) * 4, size_t(f.width) * 4);
            list.copyBufferToTexture(tex, int(l), up.resource, f);
        }
        list.barrier();
        RqDescriptor view;
        view.kind = RqView::Texture;
        view.resource = tex;
        device.writeDescriptor(heap, kDxrTextureBase + t, view);
    }
    return true;
}

// Waits for the GPU first, as frames in flight may use the structures and upload buffer replaced
// here. Gathering must come first because it fixes the material and instance counts that size the
// upload. The merged structures come before the top level, whose instance records need their
// addresses.
bool Dxr::buildStaticTopLevel(const DxrInput& input, uint64_t key) {
    waitIdle();
    staticKey = key;
    releaseBuffers(mergedBlas);
    std::vector<MergedGroup> groups = gatherStaticInstances(input);
    uint32_t instances = uint32_t(groups.size() + rowInstances.size());
    DxrStaticLayout layout;
    if (!uploadStaticScene(instances, layout)) return false;
    list.reset(allocators[0]);
    std::vector<DxrBuffer> temporary;  // scratch, released once the list has run
    if (!recordMergedStructures(groups, layout, temporary) || !recordStaticTopLevel(layout, instances, temporary))
        return false;
    // The scratch buffers can go only after the flush, since the recorded builds use them while
    // the list runs.
    bool ok = flush();
    releaseBuffers(temporary);
    staticInstanceCount = instances;
    if (!ok) ready = false;
    return ok;
}

// Keeps buildMaterials and buildRows parallel: material n has rows 3n to 3n + 2. A group's members
// take consecutive places from firstMaterial, so the group's id plus a geometry's position in it
// finds the material.
std::vector<MergedGroup> Dxr::gatherStaticInstances(const DxrInput& input) {
    buildMaterials.clear();
    buildRows.clear();
    rowInstances.clear();
    std::vector<MergedGroup> groups;
    // The static items in two groups: those that cast shadows, and those that do not.
    for (int pass = 0; pass < 2; ++pass) {
        // A merged group becomes one instance with one mask, so casters and others cannot share a
        // group. With 3 casters and 2 others, the groups start at materials 0 and 3 with masks 3
        // and 2.
        MergedGroup group;
        group.firstMaterial = uint32_t(buildMaterials.size());
        group.mask = pass == 0 ? 3 : 2;
        for (const DrawItem& it : input.staticItems) {
            // Items with bones are left out; the frame's path poses those and gives them
            // structures of their own.
            if ((it.castsShadow != 0) != (pass == 0) || !traces(it.mesh, it.material) || it.boneOffset >= 0) continue;
            buildMaterials.push_back(instanceMaterial(it.material, nullptr, it.mesh, false, vertexOffset[size_t(it.mesh)]));
            float rows[12];
            dxrRows(it.world, rows);
            buildRows.insert(buildRows.end(), rows, rows + 12);
            group.meshes.push_back(it.mesh);
        }
        if (!group.meshes.empty()) groups.push_back(std::move(group));
    }
    // Each traced batch a group of its own, or an instance a row.
    for (const InstanceBatch& b : input.batches) {
        // A batch with a far distance above zero is left out unless it is marked as traced beyond
        // its band.
        if (!traces(b.mesh, b.material) || !(b.farDistance <= 0 || b.tracedBeyondBand)) continue;
        uint32_t mask = b.castsShadow ? 3 : 2;
        uint32_t triangles = indexCount[size_t(b.mesh)] / 3;
        bool perRow = dxrInstancePerRow(b.material.flags, b.rowCount, triangles);
        MergedGroup group;
        group.firstMaterial = uint32_t(buildMaterials.size());
        group.mask = mask;
        // Stops at the first row outside the list, so a batch reaching past the end contributes
        // the rows that exist, and a negative first row contributes none.
        for (int r = b.firstRow; r < b.firstRow + b.rowCount && r >= 0 && size_t(r) < input.instRows.size(); ++r) {
            const Inst& row = input.instRows[size_t(r)];
            float rows[12];
            rowsOf(row, rows);
            RtMaterial m = instanceMaterial(b.material, &row.color, b.mesh, false, vertexOffset[size_t(b.mesh)]);
            // A row with its own instance refers to the mesh's existing structure. A merged row
            // instead joins the group and is built into a new one.
            if (perRow) {
                addTlasInstance(rows, mask, b.mesh, m);
                continue;
            }
            buildMaterials.push_back(m);
            buildRows.insert(buildRows.end(), rows, rows + 12);
            group.meshes.push_back(b.mesh);
        }
        if (!group.meshes.empty()) groups.push_back(std::move(group));
    }
    staticMaterialCount = uint32_t(buildMaterials.size());
    return groups;
}

// Fills the first two parts of the buffer. The instance records have to wait for
// recordMergedStructures, because the addresses of the groups' structures are not known yet.
bool Dxr::uploadStaticScene(uint32_t instances, DxrStaticLayout& layout) {
    releaseBuffer(staticUpload);
    releaseBuffer(staticTlas);
    layout = dxrStaticLayout(staticMaterialCount, instances);
    transformOffset = layout.transformOffset;
    if (!createBuffer(staticUpload, layout.size, RqHeap::Upload, 0, RqState::GenericRead))
        return fail("out of memory for the static ray tracing scene");
    rqCopy(staticUpload.mapped, buildMaterials.data(), buildMaterials.size() * sizeof(RtMaterial));
    rqCopy(staticUpload.mapped + transformOffset, buildRows.data(), buildRows.size() * sizeof(float));
    return true;
}

// Makes one bottom level per group, in which each mesh is a geometry with its own transform read
// from the uploaded rows.
bool Dxr::recordMergedStructures(const std::vector<MergedGroup>& groups, const DxrStaticLayout& layout,
                                 std::vector<DxrBuffer>& temporary) {
    std::vector<RqInstanceDesc> groupInstances;
    std::vector<RqGeometryDesc> geos;
    for (const MergedGroup& grp : groups) {
        geos.clear();
        for (size_t k = 0; k < grp.meshes.size(); ++k) {
            RqGeometryDesc geo = meshGeometry(size_t(grp.meshes[k]));
            geo.transformBuffer = staticUpload.resource;
            // A transform is 48 bytes: the third mesh of a group starting at material 3 uses
            // material 5's rows, 240 bytes into the transforms.
            geo.transformOffset = transformOffset + (grp.firstMaterial + k) * 48;
            geos.push_back(geo);
        }
        RqBuildInputs in = dxrBottomLevel(geos.data(), uint32_t(geos.size()), kRqBuildPreferFastTrace);
        // Each group has its own scratch, so these builds need no wait between them as the mesh
        // builds do.
        DxrBuffer blas, scratch;
        bool made = sizeStructure(in, blas, scratch, false, nullptr);
        // Kept even when the scratch could not be made, so that the next static build releases it.
        if (blas.resource) mergedBlas.push_back(blas);
        temporary.push_back(scratch);
        if (!made) return abandon(temporary, "out of memory for merged structures");
        recordBuild(in, blas, scratch);
        // The geometries already carry their transforms, so the instance itself must not move them
        // again. Its id is the group's first material.
        groupInstances.push_back(dxrInstance(kDxrIdentityRows, grp.firstMaterial, grp.mask, blas.resource->address));
    }
    list.barrier();
    // The instance records: the rows' own, then a group's each.
    uint8_t* at = staticUpload.mapped + layout.instancesAt;
    // The records can be written after builds were recorded, since the list does not run until the
    // flush. Their order is free, as each carries its own id.
    rqCopy(at, rowInstances.data(), rowInstances.size() * sizeof(RqInstanceDesc));
    rqCopy(at + rowInstances.size() * sizeof(RqInstanceDesc), groupInstances.data(),
           groupInstances.size() * sizeof(RqInstanceDesc));
    return true;
}

// The instance count must equal the records written before it: 40 single rows and 2 groups make
// 42.
bool Dxr::recordStaticTopLevel(const DxrStaticLayout& layout, uint32_t instances, std::vector<DxrBuffer>& temporary) {
    RqBuildInputs top = dxrTopLevel(staticUpload.resource, layout.instancesAt, instances);
    DxrBuffer scratch;
    bool made = sizeStructure(top, staticTlas, scratch, false, nullptr);
    temporary.push_back(scratch);
    if (!made) return abandon(temporary, "out of memory for the static ray tracing scene");
    recordBuild(top, staticTlas, scratch);
    list.barrier();
    return true;
}
