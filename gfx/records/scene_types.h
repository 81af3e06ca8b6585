// What world building hands the renderer: meshes, textures, materials, draw items, instance
// batches and lamps. The GPU objects are GL names (0 = none).
#pragma once
#include <cstdint>
#include <vector>

#include "app/math.h"
#include "gfx/records/vertex.h"

struct GpuMesh {
    uint32_t vertexBuffer = 0;
    uint32_t indexBuffer = 0;
    uint32_t indexCount = 0;
    uint32_t vertexCount = 0;  // of the vertex buffer's current contents
    Vec3 centre;
    float radius = 0;
    Vec3 boxMin, boxMax;  // mesh space; both 0 for a mesh without vertices or a dynamic one
    // A coarser mesh of the same shape (-1: none), drawn for an instance where this mesh's
    // typical triangle, as large as a square triangleSize metres across in mesh space, would
    // cover less than a pixel (Gfx::setCoarserMesh). triangleSize is set by Gfx::addMesh.
    int coarser = -1;
    float triangleSize = 0;
    // The card of the model this mesh is a part of (Gfx::addCard, -1: none), and in which passes
    // the mesh's instances draw it (kCarriesCard, kCarriesCardShadow) or, where it stands in,
    // nothing.
    int card = -1;
    uint8_t cardCarrier = 0;
    // Drawn only into shadow slices: a copy whose shape is fine for a shadow texel but too
    // rough to look at where the view would pick it.
    uint8_t casterOnly = 0;
};

struct DynamicMeshSlot {
    int mesh = -1;
    int vertexCapacity = 0;
    int indexCapacity = 0;
    int vertexCount = 0;  // as last filled
};

struct SceneTexture {
    uint32_t texture = 0;  // sampled directly: the texture is its own shader view
};

struct CpuTexture {
    std::vector<uint8_t> pixels;  // RGBA8, rows top to bottom
    int width = 0, height = 0;
};

struct Material {
    Vec4 base{1, 1, 1, 1};
    float metalness = 0;
    float roughness = 0.8f;
    float clearcoat = 0;
    float clearcoatRoughness = 0;
    Vec3 emissive;
    float uvScale = 0;  // 0 means 1
    int texture = -1;
    uint32_t flags = 0;
    uint8_t translucent = 0;
    uint8_t twoSided = 1;
};

struct DrawItem {
    int mesh = -1;
    Mat4 world;
    Material material;
    int boneOffset = -1;
    int batch = -1;
    // Set only by the renderer: the first of the item's rows among this frame's culled rows
    // (Gfx::frameRows) and their count; -1 draws every row of the batch.
    int frameRow = -1;
    int frameRowCount = 0;
    int card = -1;  // set only by the renderer: the card drawn (Gfx::cards)
    uint8_t castsShadow = 1;
    Vec3 centre;
    float radius = 1e9f;
};

// One instance's world sphere, with room for the vertex animation of swaying models, the
// largest scale of its transform, and the scale its triangles take on (detailScale).
struct InstanceBound {
    Vec3 centre;
    float radius = 0;
    float scale = 1;
    float detail = 1;
};

struct InstanceBatch {
    int mesh = -1;
    Material material;
    int firstRow = 0;
    int rowCount = 0;
    Vec3 centre;
    float radius = 0;
    uint8_t castsShadow = 1;
    float nearDistance = 0;
    float farDistance = 0;
    Vec3 reference;
    uint8_t tracedBeyondBand = 0;
};

// One part of a model that a card stands in for: its mesh and material as its instances are
// drawn, and whether they cast shadows.
struct CardPart {
    int mesh = -1;
    Material material;
    uint8_t castsShadow = 0;
};

// A far stand-in for a model drawn in parts that share their placement: pictures of the parts
// from a ring of views round the model's vertical axis, drawn into the card atlas at level
// build, and one upright quad per instance turned to the eye showing the nearest view. The
// card is drawn where the coarsest part's typical triangle (detail, metres) covers a pixel or
// less, and as the model's caster in the far cascades, a quad facing the sun that shows the
// casters from the nearest of the views from above round the sphere about them. Its instances
// are the rows of the first tinted part (the tint is the instance colour of the parts that take
// it) and, in the shadow slices, of the first part that casts.
struct Card {
    std::vector<CardPart> parts;
    float detail = 0;
    float halfWidth = 0, bottom = 0, top = 0;  // the quad, in the model's metres
    uint8_t inView = 1;                        // 0: only ever a caster in the far cascades
    float casterRadius = 0, casterHeight = 0;  // the casters' sphere, centred on the axis
    int firstLayer = -1;                       // -1 until drawn into the atlas
    int casterLayer = -1;                      // -1: no caster views
};

struct Lamp {
    Vec3 position;
    float reach = 0;
    Vec3 color;
    uint8_t alwaysOn = 0;
};

// The geometry passes of the 3-D frame, as the statistics count them: the shadow cascades,
// the pre-pass of the screen-space lighting (its depth and its normals together), the depth
// pre-pass before shading, the shading and the translucent items.
enum FramePass : int { kPassShadow, kPassPre, kPassZpre, kPassShade, kPassTrans, kPassCount };

// What one pass of a frame drew: triangles, the vertices its vertex stage read (each draw's
// vertex buffer once per instance) and its draw calls, which software GL pays for on the
// calling thread whatever their size.
struct PassCounts {
    uint64_t triangles = 0, vertices = 0, draws = 0;
};
