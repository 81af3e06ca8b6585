/*
 * Paints the printed signs on the CPU and builds the gate that carries a warning. The painters
 * take no arguments and return a finished Image for the texture build, which runs them as whole
 * jobs on worker threads, so they must keep to local state. The gate receives only a texture
 * index, which may be reserved before the pixels behind it are uploaded.
 */
#include "world/scenery/scenery_signs.h"

#include <cmath>

#include "gfx/gfx.h"
#include "race/track_query.h"
#include "world/kit/mesh_kit.h"
#include "world/kit/static_items.h"
#include "world/scenery/scenery_placement.h"
#include "world/scenery/scenery_stages.h"

namespace {

Image board(uint32_t background, const char16_t* text, int pixels, uint32_t ink) {
    Image img(1024, 128);
    img.fillRect(0, 0, 1024, 128, hexColor(background));
    img.paintText(text, pixels, hexColor(ink), 0, 1024);
    return img;
}

}  // namespace

Image paintAdBanner() {
    struct Panel {
        uint32_t background;
        const char16_t* text;
        uint32_t ink;
    };
    const Panel panels[4] = {{0xD8102A, u"KESTRELVOX", 0xFFFFFF},
                             {0x111111, u"NITRO X", 0x5FF4FF},
                             {0xFFB21F, u"FROSTBITE", 0x1A1418},
                             {0xF2EFE9, u"SEASON 1", 0xD8102A}};
    Image img(2048, 128);
    for (int p = 0; p < 4; ++p) {
        img.fillRect(512 * p, 0, 512 * (p + 1), 128, hexColor(panels[p].background));
        img.paintText(panels[p].text, 84, hexColor(panels[p].ink), 512 * p, 512 * (p + 1));
    }
    return img;
}

Image paintKestrelBoard() {
    Image img(1024, 128);
    img.fillRect(0, 0, 1024, 128, hexColor(0x111111));
    for (int k = 0; k < 18; ++k)
        for (int x = 0; x < 1024; ++x) {
            // Cells are 18 pixels wide and 9 high, and the xor flips the colour from cell to cell:
            // x = 20, k = 3 gives 1 ^ 0, dark, while k = 10 gives 1 ^ 1, light. The second
            // setPixel mirrors the strip onto the bottom edge.
            Vec3 c = ((x / 18) ^ (k / 9)) % 2 ? hexColor(0x111111) : hexColor(0xF4F4F4);
            img.setPixel(x, k, c, 1);
            img.setPixel(x, 127 - k, c, 1);
        }
    img.paintText(u"KESTRELVOX", 76, hexColor(0xFFFFFF), 0, 1024);
    return img;
}

Image paintLoopWarning() { return board(0xD8102A, u"< KEEP LEFT FOR THE LOOP   \u00B7   NO WAY THROUGH", 52, 0xFFFFFF); }

Image paintJumpWarning() { return board(0xFFB21F, u"JUMP  \u00B7  FLIP IT", 70, 0x16121A); }

void buildWarningGate(SceneryBuild& b, float s, int texture) {
    const GroundPoint q = trackPoint(s, 0);
    const float h = track.sample.heading;
    const Vec3 Q{q.x, 0, q.z}, L{std::cos(h), 0, -std::sin(h)};
    for (float side : {-1.0f, 1.0f}) {
        Vec3 foot = Q + L * (10.2f * side);
        addRod(b.postGrid, foot, foot + Vec3{0, 8.5f, 0}, 0.22f);
    }
    Mesh boardMesh;
    // The width is twice the posts' 10.2 m offset, so the board ends on their axes. It spans
    // heights 8.0 to 9.6 m and so overlaps the top half metre of the 8.5 m posts.
    boardMesh.append(makeBox(20.4f, 1.6f, 0.3f), Mat4::fromTRS(Q + Vec3{0, 8.8f, 0}, yawRotation(h), {1, 1, 1}));
    addMeshItem(b.gfx, boardMesh, makeMaterial({1, 1, 1}, 0.5f, 0, texture, 0, 0), 1);
}
