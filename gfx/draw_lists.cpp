// Draws a list of items in any geometry pass: culls each, writes its Draw block, binds its
// texture, state, buffers and instance rows, and counts its triangles. The pass has bound its
// targets and the shared blocks beforehand; the vertex stage follows the item.
#include <algorithm>

#include "gfx/gfx.h"
#include "platform/sdl/gl.h"

namespace {

// What the list has bound so far, so each item binds only what changes. Cards shade with their
// own copy of the pass's entry, and read the atlas (in the shadow slices their casters' views).
struct ListState {
    uint32_t layout = 0, boundVS = 0, boundRows = 0;
    uint32_t passPS = 0, cardPS = 0;
    bool passKnown = false, cardState = false, atlasBound = false;
};

// The instance rows an item draws: one plain row, or a batch's rows from one of the buffers.
struct ItemRows {
    int count = 1, first = 0;
    uint32_t buffer = 0;
};

// Whether the item is seen by this pass and has everything it draws with: its mesh's buffers
// and, for a card, the atlas it reads.
bool drawable(const Gfx& g, const DrawItem& item, bool shadow, int cascade, uint8_t translucent, const Vec4* planes,
              int planeCount, const GpuMesh*& mesh, const Card*& card) {
    if (!g.itemVisible(item, shadow, cascade, translucent, planes, planeCount)) return false;
    if (g.cutFilter && (g.shadowPixelShader(item) != 0) != (g.cutFilter == 1)) return false;
    mesh = &g.meshes[size_t(g.itemDetailMesh(item, shadow, cascade))];
    if (!mesh->vertexBuffer || !mesh->indexBuffer) return false;
    card = item.card >= 0 && size_t(item.card) < g.cards.size() ? &g.cards[size_t(item.card)] : nullptr;
    if (item.card >= 0 && (!card || card->firstLayer < 0 || !g.cardColour || !g.cardData)) return false;
    if (card && shadow && (card->casterLayer < 0 || !g.cardCasters)) return false;
    return true;
}

// Finds a batch's rows and binds their buffer; false when they are not there to read.
bool bindRows(const Gfx& g, const DrawItem& item, ListState& s, ItemRows& rows) {
    if (item.batch < 0) return true;
    const InstanceBatch& b = g.batches[size_t(item.batch)];
    if (item.frameRow >= 0) {
        // This frame's culled rows of the batch, uploaded with the others.
        if (!g.frameRowBuffer || item.frameRowCount <= 0 ||
            size_t(item.frameRow) + size_t(item.frameRowCount) > std::min(g.frameRowCapacity, g.frameRows.size()))
            return false;
        rows = {item.frameRowCount, item.frameRow, g.frameRowBuffer};
    } else {
        // Rows not uploaded yet would be read past the end of the instance buffer.
        if (!g.instBuffer || b.rowCount <= 0 || b.firstRow < 0 ||
            size_t(b.firstRow) + size_t(b.rowCount) > g.instCapacity)
            return false;
        rows = {b.rowCount, b.firstRow, g.instBuffer};
    }
    if (rows.buffer != s.boundRows) {
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, rows.buffer);
        s.boundRows = rows.buffer;
    }
    return true;
}

// A pass that picks the pixel stage per item (shadow slices, shading) picks it here; any other
// pass keeps its own and swaps in its card copy around the cards. False for a card the pass
// draws no copy for.
bool bindPixelStage(Gfx& g, const DrawItem& item, const Card* card, ListState& s, uint32_t& ps) {
    if (g.pickShadowPS || g.shadePS) {
        ps = g.pickShadowPS                                                ? g.shadowPixelShader(item)
             : card                                                        ? g.cardPixelShader(g.shadePS)
             : (g.plainPS && !(item.material.flags & kProceduralSurfaces)) ? g.plainPS
                                                                           : g.shadePS;
        if (!ps && card) return false;  // a pass that draws no cards
        if (ps != g.boundPS) {
            glUseProgramStages(g.pipeline, GL_FRAGMENT_SHADER_BIT, ps);
            g.boundPS = ps;
        }
    } else if (card || s.cardState) {
        if (!s.passKnown) {
            GLint bound = 0;
            glGetProgramPipelineiv(g.pipeline, GL_FRAGMENT_SHADER, &bound);
            s.passPS = uint32_t(bound);
            s.cardPS = g.cardPixelShader(s.passPS);
            s.passKnown = true;
        }
        if (card && !s.cardPS) return false;  // a pass that draws no cards
        if (bool(card) != s.cardState) {
            s.cardState = card != nullptr;
            glUseProgramStages(g.pipeline, GL_FRAGMENT_SHADER_BIT, s.cardState ? s.cardPS : s.passPS);
        }
    }
    return true;
}

void bindAtlas(const Gfx& g, bool shadow, ListState& s) {
    if (s.atlasBound) return;
    glBindTextureUnit(14, shadow ? g.cardCasters : g.cardColour);
    glBindTextureUnit(15, g.cardData);
    glBindSampler(14, g.sClamp);
    glBindSampler(15, g.sClamp);
    s.atlasBound = true;
}

void bindVertexStage(const Gfx& g, uint32_t flags, uint32_t ps, ListState& s) {
    // Depth-only draws without a pixel shader read and write nothing but the position.
    uint32_t vs = g.pickShadowPS && !ps ? g.depthVertexShader(flags) : 0;
    const uint32_t wantLayout = vs ? g.depthLayout : g.meshLayout;
    if (!vs) vs = g.mainVertexShader(flags);
    if (vs != s.boundVS) {
        glUseProgramStages(g.pipeline, GL_VERTEX_SHADER_BIT, vs);
        s.boundVS = vs;
    }
    if (wantLayout != s.layout) {
        s.layout = wantLayout;
        glBindVertexArray(s.layout);
    }
}

void writeDrawBlock(const Gfx& g, const DrawItem& item, const Card* card, bool shadow, uint32_t flags, int firstRow) {
    const Material& mat = item.material;
    DrawConstants dc;
    dc.world = item.world;
    dc.base = mat.base;
    dc.pbr = {mat.metalness, mat.roughness, mat.clearcoat, mat.clearcoatRoughness};
    dc.emis = {mat.emissive.x, mat.emissive.y, mat.emissive.z, mat.uvScale};
    dc.flags = {flags, uint32_t(std::max(item.boneOffset, 0)), uint32_t(firstRow), card ? uint32_t(kCardViews) : 0u};
    if (card && shadow)
        dc.card = {card->casterRadius, card->casterHeight, float(kCardHeights), float(card->casterLayer)};
    else if (card) dc.card = {card->halfWidth, card->bottom, card->top, float(card->firstLayer)};
    glNamedBufferSubData(g.Draw, 0, sizeof dc, &dc);
}

// The material's texture (or the blank one) and its raster state.
void bindSurface(Gfx& g, const Material& mat, bool shadow) {
    uint32_t tex = g.noTexture;
    if (mat.texture >= 0 && size_t(mat.texture) < g.textures.size() && g.textures[size_t(mat.texture)].texture)
        tex = g.textures[size_t(mat.texture)].texture;
    glBindTextureUnit(2, tex);
    applyRaster(shadow ? g.rsShadow : mat.twoSided ? g.rsTwoSided : g.rsSolid);
}

void drawMesh(uint32_t layout, const GpuMesh& mesh, bool batched, int rows) {
    glVertexArrayVertexBuffer(layout, 0, mesh.vertexBuffer, 0, sizeof(Vertex));
    glVertexArrayElementBuffer(layout, mesh.indexBuffer);
    if (batched) glDrawElementsInstanced(GL_TRIANGLES, GLsizei(mesh.indexCount), GL_UNSIGNED_INT, nullptr, rows);
    else glDrawElements(GL_TRIANGLES, GLsizei(mesh.indexCount), GL_UNSIGNED_INT, nullptr);
}

void countDraw(Gfx& g, const DrawItem& item, bool shadow, const GpuMesh& mesh, int rows) {
    g.countTriangles(item, shadow, uint64_t(mesh.indexCount / 3) * uint64_t(rows));
    if (g.drawingPass >= 0 && g.drawingPass < kPassCount) {
        PassCounts& pc = g.passCounts[g.drawingPass];
        pc.triangles += uint64_t(mesh.indexCount / 3) * uint64_t(rows);
        pc.vertices += uint64_t(mesh.vertexCount) * uint64_t(rows);
        ++pc.draws;
    }
}

}  // namespace

void Gfx::drawList(const std::vector<DrawItem>& items, bool shadow, int cascade, uint8_t translucent,
                   const Vec4* planes, int planeCount) {
    ListState s;
    s.layout = meshLayout;
    glBindVertexArray(s.layout);
    for (const DrawItem& item : items) {
        const GpuMesh* mesh = nullptr;
        const Card* card = nullptr;
        ItemRows rows;
        uint32_t ps = 0;
        if (!drawable(*this, item, shadow, cascade, translucent, planes, planeCount, mesh, card)) continue;
        if (!bindRows(*this, item, s, rows)) continue;
        if (!bindPixelStage(*this, item, card, s, ps)) continue;
        if (card) bindAtlas(*this, shadow, s);
        const uint32_t flags = drawFlags(item);
        bindVertexStage(*this, flags, ps, s);
        writeDrawBlock(*this, item, card, shadow, flags, rows.first);
        bindSurface(*this, item.material, shadow);
        drawMesh(s.layout, *mesh, item.batch >= 0, rows.count);
        countDraw(*this, item, shadow, *mesh, rows.count);
    }
    if (s.cardState) glUseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, s.passPS);
    glBindVertexArray(meshLayout);
}
