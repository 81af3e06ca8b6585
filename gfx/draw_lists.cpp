// Draws a list of items in any geometry pass: culls each, writes its Draw block, binds its
// texture, state, buffers and instance rows, and counts its triangles. The pass has bound its
// targets and the shared blocks beforehand; the vertex stage follows the item.
#include <algorithm>

#include "gfx/gfx.h"
#include "platform/sdl/gl.h"

void Gfx::drawList(const std::vector<DrawItem>& items, bool shadow, int cascade, uint8_t translucent,
                   const Vec4* planes, int planeCount) {
    uint32_t layout = meshLayout;
    glBindVertexArray(layout);
    uint32_t boundVS = 0, boundRows = 0;
    // Cards shade with their own copy of the pass's entry, and read the atlas (in the shadow
    // slices their casters' views).
    uint32_t passPS = 0, cardPS = 0;
    bool passKnown = false, cardState = false, atlasBound = false;
    for (const DrawItem& item : items) {
        if (!itemVisible(item, shadow, cascade, translucent, planes, planeCount)) continue;
        if (cutFilter && (shadowPixelShader(item) != 0) != (cutFilter == 1)) continue;
        const GpuMesh& mesh = meshes[size_t(itemDetailMesh(item, shadow, cascade))];
        if (!mesh.vertexBuffer || !mesh.indexBuffer) continue;
        const Card* card = item.card >= 0 && size_t(item.card) < cards.size() ? &cards[size_t(item.card)] : nullptr;
        if (item.card >= 0 && (!card || card->firstLayer < 0 || !cardColour || !cardData)) continue;
        if (card && shadow && (card->casterLayer < 0 || !cardCasters)) continue;
        int rows = 1, firstRow = 0;
        uint32_t rowBuffer = 0;
        if (item.batch >= 0) {
            const InstanceBatch& b = batches[size_t(item.batch)];
            if (item.frameRow >= 0) {
                // This frame's culled rows of the batch, uploaded with the others.
                if (!frameRowBuffer || item.frameRowCount <= 0 ||
                    size_t(item.frameRow) + size_t(item.frameRowCount) > std::min(frameRowCapacity, frameRows.size()))
                    continue;
                rows = item.frameRowCount;
                firstRow = item.frameRow;
                rowBuffer = frameRowBuffer;
            } else {
                // Rows not uploaded yet would be read past the end of the instance buffer.
                if (!instBuffer || b.rowCount <= 0 || b.firstRow < 0 ||
                    size_t(b.firstRow) + size_t(b.rowCount) > instCapacity)
                    continue;
                rows = b.rowCount;
                firstRow = b.firstRow;
                rowBuffer = instBuffer;
            }
            if (rowBuffer != boundRows) {
                glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, rowBuffer);
                boundRows = rowBuffer;
            }
        }

        uint32_t ps = 0;
        if (pickShadowPS || shadePS) {
            ps = pickShadowPS                                                ? shadowPixelShader(item)
                 : card                                                      ? cardPixelShader(shadePS)
                 : (plainPS && !(item.material.flags & kProceduralSurfaces)) ? plainPS
                                                                             : shadePS;
            if (!ps && card) continue;  // a pass that draws no cards
            if (ps != boundPS) {
                glUseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, ps);
                boundPS = ps;
            }
        } else if (card || cardState) {
            if (!passKnown) {
                GLint bound = 0;
                glGetProgramPipelineiv(pipeline, GL_FRAGMENT_SHADER, &bound);
                passPS = uint32_t(bound);
                cardPS = cardPixelShader(passPS);
                passKnown = true;
            }
            if (card && !cardPS) continue;  // a pass that draws no cards
            if (bool(card) != cardState) {
                cardState = card != nullptr;
                glUseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, cardState ? cardPS : passPS);
            }
        }
        if (card && !atlasBound) {
            glBindTextureUnit(14, shadow ? cardCasters : cardColour);
            glBindTextureUnit(15, cardData);
            glBindSampler(14, sClamp);
            glBindSampler(15, sClamp);
            atlasBound = true;
        }

        const Material& mat = item.material;
        uint32_t flags = drawFlags(item);
        // Depth-only draws without a pixel shader read and write nothing but the position.
        uint32_t vs = pickShadowPS && !ps ? depthVertexShader(flags) : 0;
        uint32_t wantLayout = vs ? depthLayout : meshLayout;
        if (!vs) vs = mainVertexShader(flags);
        if (vs != boundVS) {
            glUseProgramStages(pipeline, GL_VERTEX_SHADER_BIT, vs);
            boundVS = vs;
        }
        if (wantLayout != layout) {
            layout = wantLayout;
            glBindVertexArray(layout);
        }
        DrawConstants dc;
        dc.world = item.world;
        dc.base = mat.base;
        dc.pbr = {mat.metalness, mat.roughness, mat.clearcoat, mat.clearcoatRoughness};
        dc.emis = {mat.emissive.x, mat.emissive.y, mat.emissive.z, mat.uvScale};
        dc.flags = {flags, uint32_t(std::max(item.boneOffset, 0)), uint32_t(firstRow),
                    card ? uint32_t(kCardViews) : 0u};
        if (card && shadow)
            dc.card = {card->casterRadius, card->casterHeight, float(kCardHeights), float(card->casterLayer)};
        else if (card) dc.card = {card->halfWidth, card->bottom, card->top, float(card->firstLayer)};
        glNamedBufferSubData(Draw, 0, sizeof dc, &dc);

        uint32_t tex = noTexture;
        if (mat.texture >= 0 && size_t(mat.texture) < textures.size() && textures[size_t(mat.texture)].texture)
            tex = textures[size_t(mat.texture)].texture;
        glBindTextureUnit(2, tex);

        applyRaster(shadow ? rsShadow : mat.twoSided ? rsTwoSided : rsSolid);

        glVertexArrayVertexBuffer(layout, 0, mesh.vertexBuffer, 0, sizeof(Vertex));
        glVertexArrayElementBuffer(layout, mesh.indexBuffer);
        if (item.batch >= 0)
            glDrawElementsInstanced(GL_TRIANGLES, GLsizei(mesh.indexCount), GL_UNSIGNED_INT, nullptr, rows);
        else
            glDrawElements(GL_TRIANGLES, GLsizei(mesh.indexCount), GL_UNSIGNED_INT, nullptr);

        countTriangles(item, shadow, uint64_t(mesh.indexCount / 3) * uint64_t(rows));
        if (drawingPass >= 0 && drawingPass < kPassCount) {
            PassCounts& pc = passCounts[drawingPass];
            pc.triangles += uint64_t(mesh.indexCount / 3) * uint64_t(rows);
            pc.vertices += uint64_t(mesh.vertexCount) * uint64_t(rows);
            ++pc.draws;
        }
    }
    if (cardState) glUseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, passPS);
    glBindVertexArray(meshLayout);
}
