// Snow tyre tracks: the race samples each wheel off the packed road into a list of marks
// (Race::addTyreMarks), and the rut mesh is rebuilt from that list every frame; the drawing
// side uploads it (world/tyre_tracks.h).
#pragma once
#include <cstdint>
#include <deque>
#include <vector>

#include "app/math.h"
#include "gfx/records/vertex.h"

struct TyreMark {
    Vec3 position;  // the wheel's contact with the snow
    Vec3 side;      // unit vector across the rut, in the ground plane
    float width = 0;
    float length = 0;  // along the rut from its start
    float time = 0;    // race clock when made
    float strength = 0;
    int32_t strip = 0;
};

// 5200 marks fill the renderer's dynamic mesh exactly: two vertices a mark.
inline constexpr int kTyreMarkCap = 5200;

// The rut mesh of the marks, oldest first: two vertices a mark with its fade in the normal,
// two triangles back to the previous mark of the same strip. The lists are emptied first,
// their storage kept.
void buildTyreMeshLists(const std::deque<TyreMark>& marks, float now, std::vector<Vertex>& vertices,
                        std::vector<uint32_t>& indices);
