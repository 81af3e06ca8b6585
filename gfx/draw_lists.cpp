// Draws a list of items in any geometry pass: culls each, writes its Draw block, binds its
// texture, state and buffers, and counts its triangles. The pass has bound its targets,
// the pipeline's vertex stage and the shared blocks beforehand.
#include <algorithm>

#include "gfx/gfx.h"
#include "platform/sdl/gl.h"

void Gfx::drawList(const std::vector<DrawItem>& items, bool shadow, int cascade, uint8_t translucent,
                   const Vec4* planes, int planeCount) {
    glBindVertexArray(meshLayout);
    uint32_t boundVS = 0;
    for (const DrawItem& item : items) {
        if (!itemVisible(item, shadow, cascade, translucent, planes, planeCount)) continue;
        const GpuMesh& mesh = meshes[size_t(item.mesh)];
        if (!mesh.vertexBuffer || !mesh.indexBuffer) continue;
        int rows = 1, firstRow = 0;
        if (item.batch >= 0) {
            const InstanceBatch& b = batches[size_t(item.batch)];
            // Rows not uploaded yet would be read past the end of the instance buffer.
            if (!instBuffer || b.rowCount <= 0 || b.firstRow < 0 || size_t(b.firstRow) + size_t(b.rowCount) > instCapacity)
                continue;
            rows = b.rowCount;
            firstRow = b.firstRow;
        }

        if (pickShadowPS) {
            uint32_t ps = shadowPixelShader(item);
            if (ps != boundPS) {
                glUseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, ps);
                boundPS = ps;
            }
        }

        const Material& mat = item.material;
        uint32_t flags = drawFlags(item);
        uint32_t vs = mainVertexShader(flags);
        if (vs != boundVS) {
            glUseProgramStages(pipeline, GL_VERTEX_SHADER_BIT, vs);
            boundVS = vs;
        }
        DrawConstants dc;
        dc.world = item.world;
        dc.base = mat.base;
        dc.pbr = {mat.metalness, mat.roughness, mat.clearcoat, mat.clearcoatRoughness};
        dc.emis = {mat.emissive.x, mat.emissive.y, mat.emissive.z, mat.uvScale};
        dc.flags = {flags, uint32_t(std::max(item.boneOffset, 0)), uint32_t(firstRow), 0};
        glNamedBufferSubData(Draw, 0, sizeof dc, &dc);

        uint32_t tex = noTexture;
        if (mat.texture >= 0 && size_t(mat.texture) < textures.size() && textures[size_t(mat.texture)].texture)
            tex = textures[size_t(mat.texture)].texture;
        glBindTextureUnit(2, tex);

        applyRaster(shadow ? rsShadow : mat.twoSided ? rsTwoSided : rsSolid);

        glVertexArrayVertexBuffer(meshLayout, 0, mesh.vertexBuffer, 0, sizeof(Vertex));
        glVertexArrayElementBuffer(meshLayout, mesh.indexBuffer);
        if (item.batch >= 0)
            glDrawElementsInstanced(GL_TRIANGLES, GLsizei(mesh.indexCount), GL_UNSIGNED_INT, nullptr, rows);
        else
            glDrawElements(GL_TRIANGLES, GLsizei(mesh.indexCount), GL_UNSIGNED_INT, nullptr);

        countTriangles(item, shadow, uint64_t(mesh.indexCount / 3) * uint64_t(rows));
    }
}
