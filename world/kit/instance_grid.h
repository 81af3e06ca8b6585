// Many copies of one mesh gathered by ground cell and handed to the renderer as one instance
// batch per cell, so it can cull and band whole cells.
#pragma once
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "app/math.h"
#include "gfx/records/scene_types.h"
#include "gfx/records/shader_interface.h"

struct Gfx;

// The renderer's row of one instance: the top three rows of its world matrix and a colour.
Inst instanceRow(const Mat4& world, const Vec4& colour);

struct InstanceGrid {
    // Ordered by cx, then cz: the order in which flush hands the cells over.
    std::map<std::pair<int32_t, int32_t>, std::vector<Inst>> cells;

    // Into the 300 m cell of the matrix's translation (a true floor: -0.5 m is cell -1).
    void add(const Mat4& world, const Vec4& colour);
    // One Gfx::addInstances per cell in cell order, then empty.
    void flush(Gfx& gfx, int mesh, const Material& material, uint8_t castsShadow);
    size_t rowCount() const;
};
