/*
 * Files instance rows under their ground cell as add is called, until flush turns each cell into
 * one renderer call and empties the map for reuse.
 */
#include "world/kit/instance_grid.h"

#include <cmath>

#include "gfx/gfx.h"

Inst instanceRow(const Mat4& w, const Vec4& colour) {
    Inst r;
    // m is stored column by column, so a row takes every fourth element and ends in its
    // translation: m[12], m[13] or m[14].
    r.r0 = {w.m[0], w.m[4], w.m[8], w.m[12]};
    r.r1 = {w.m[1], w.m[5], w.m[9], w.m[13]};
    r.r2 = {w.m[2], w.m[6], w.m[10], w.m[14]};
    r.color = colour;
    return r;
}

void InstanceGrid::add(const Mat4& world, const Vec4& colour) {
    const float inv = 1.0f / 300.0f;
    std::pair<int32_t, int32_t> cell{int32_t(std::floor(world.m[12] * inv)), int32_t(std::floor(world.m[14] * inv))};
    cells[cell].push_back(instanceRow(world, colour));
}

void InstanceGrid::flush(Gfx& gfx, int mesh, const Material& material, uint8_t castsShadow) {
    for (const auto& [cell, rows] : cells) gfx.addInstances(mesh, material, rows, castsShadow);
    cells.clear();
}

size_t InstanceGrid::rowCount() const {
    size_t n = 0;
    for (const auto& [cell, rows] : cells) n += rows.size();
    return n;
}
