// The renderer: one record holding the OpenGL device state, the scene lists, the targets,
// the shaders and the 2-D layer. The program has one global instance.
//
// Gfx's fields come in sections, in this order:
// - settings and per-frame switches: the graphics settings and what the world sets each frame;
// - device: the context, the window, the swap chain and its pacing;
// - shaders and fixed state: entry points and their fixed copies, layouts, blocks, samplers,
//   states;
// - pass state: the pixel stages and filters drawList draws with;
// - targets: the drawn size, the render targets and framebuffers, the shadow map;
// - camera;
// - sky, clouds and lamps;
// - scene resources: meshes, textures, their CPU copies, the far cards;
// - scene lists: the track's items and batches, this frame's items, bones, particles and rows;
// - shadow cascades;
// - timing and statistics: the query ring and the timing, triangle and pass lines;
// - 2-D: images, batches, vertices and the glyph atlas;
// - ray tracing: the tracer and what it shares with the renderer.
// The member functions follow the fields, under headings of their own.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/graphics_settings.h"
#include "app/math.h"
#include "app/settings.h"
#include "gfx/frame_timing.h"
#include "gfx/gl_states.h"
#include "gfx/records/shader_interface.h"
#include "gfx/records/scene_types.h"

namespace plat {
struct Window;
}
struct CloudVolume;
struct SkyImage;
struct Dxr;
struct DxrInput;
struct RqFence;

// A colour target: the texture (also its shader view) and a framebuffer drawing into its
// mip 0.
struct Target {
    uint32_t texture = 0;
    uint32_t view = 0;  // framebuffer
    int width = 0, height = 0;
    int mips = 1;
};

// The swap chain's stand-in: an offscreen sRGB image that present copies to the window,
// and an RGBA8 view of the same storage that screenshots read byte for byte.
struct SwapChain {
    uint32_t srgb = 0;      // GL_SRGB8_ALPHA8
    uint32_t rgbaView = 0;  // GL_RGBA8 view of srgb
    uint32_t readFbo = 0;   // reads rgbaView for the copy to the window
    int width = 0, height = 0;
};

// (Re)allocates the swap chain's image at a new size; false when the driver refuses it.
bool resizeSwapChainImage(SwapChain& sc, int w, int h);
void releaseSwapChainImage(SwapChain& sc);

struct UiVertex {
    float x, y, u, v, r, g, b, a;
};
static_assert(sizeof(UiVertex) == 32);

struct UiImage {
    uint32_t view = 0;  // texture
    int width = 0, height = 0;
};

struct UiBatch {
    uint64_t start = 0;
    int image = -1;
};

struct Glyph {
    float uMin = 0, vMin = 0, uMax = 0, vMax = 0;
    float width = 0, height = 0;
    float advance = 0;
};

struct ShadowCascade {
    Mat4 fitted;     // light matrix fitted to this frame's view
    Mat4 drawn;      // light matrix of the last redraw
    Vec3 sphereCentre;  // fitted sphere and texel size
    float sphereRadius = 0;
    float texelSize = 0;
    Vec3 drawnCentre;  // the same, as the slice was last drawn
    float drawnRadius = 0;
    float drawnTexel = 0;
    uint8_t redraw = 1;
    // Redrawn the next frame the view reaches the slice's depths: the first frame, and after
    // frames that left it out because nothing drawn reached them.
    uint8_t forceRedraw = 1;
    // What the slice serves when it is drawn, widened by the reach of the shadow filter: the
    // view's four sides and the slice's depth range (planes pointing inwards; none for the
    // slices kept over several frames, whose view may turn before they are drawn again), and
    // the distance from the eye within which a whole shadow stays clear of the slice even
    // after the camera has moved a while.
    Vec4 receivers[6];
    int receiverPlanes = 0;
    float clearWithin = 0;
};

// One cascade fitted around the view-frustum slice from nearDist to farDist: the light
// view-projection snapped to whole texels, the slice's sphere and the world size of a texel.
struct CascadeFit {
    Mat4 viewProj;
    Vec3 centre;
    float radius = 0;
    float texel = 0;
};
CascadeFit fitCascade(const Vec3& eye, const Mat4& view, float fov, float aspect, const Vec3& sunDir, float nearDist,
                      float farDist, int shadowSize);
// Whether cascade c is redrawn on cascade frame n, before the view-change tests.
bool cascadeDueOnFrame(int c, uint32_t n);

// Far-to-near orders by the squared distance from the eye (unstable; a NaN key sorts as
// farthest, so a damaged position cannot break the sort).
void sortItemsFarToNear(std::vector<DrawItem>& items, const Vec3& eye);
void sortParticlesFarToNear(std::vector<Part>& parts, const Vec3& eye);
// Near to far by the same key, items at equal distances in list order: shading without a
// depth pre-pass tests the nearer surfaces first and leaves what they hide unshaded.
void sortItemsNearToFar(std::vector<DrawItem>& items, const Vec3& eye);

inline constexpr int uiVertexCapacity = 120000;
inline constexpr int kAtlasW = 2048, kAtlasH = 4096;

// Client size times the render scale, truncated, at least 1.
int allocatedSize(int client, float scale);
// The swap interval of a present: 1 with vsync on or where the driver only swaps in step
// with the display, else the driver's tearing interval (0 at once, -1 adaptive).
int swapIntervalFor(bool vsync, bool tearingAllowed, int tearInterval);
// Half-resolution targets: odd sizes halve upwards.
inline int halfSize(int n) { return (n + 1) / 2; }
// Bloom pyramid sizes, largest first: halving downwards from half the allocated size while
// both sides are at least 4, at most 6 levels.
std::vector<std::pair<int, int>> bloomSizes(int allocW, int allocH);
// Perspective with reversed depth and no far plane (depth = nearZ / distance, 1 at the near
// plane, 0 at infinity); shiftX moves the picture right by that much of the normalised screen.
Mat4 reversedPerspective(float fovY, float aspect, float nearZ, float shiftX = 0.0f);

// Whether two items draw with the same state (mesh, material, world, bones, shadow byte), so
// that their instance rows can go out in one draw.
bool drawsAlike(const DrawItem& a, const DrawItem& b);
// An instance's world sphere around a mesh sphere (mesh space) placed by its row.
InstanceBound instanceBound(const Inst& row, const Vec3& meshCentre, float meshRadius);
// How much a transform whose axes stretch by a, b and c grows a mesh's typical triangle: the
// geometric mean of the two largest, so that a rod stretched along its length counts as
// thin as it is.
float detailScale(float a, float b, float c);
// The typical size of a mesh's triangles: the median over its triangles of the square root of
// the area (the side of a square as large); 0 without triangles.
float meshTriangleSize(const std::vector<Vertex>& vertices, const std::vector<uint32_t>& indices);

// Cards: views round the model and their size; the pixels its detail (a typical triangle, as a
// square of its area) covers where a card stands in: under one, the triangle's longest side
// is under about two and the mesh shows no more than the card (the instances between
// kCardFadeFrom and the switch fade over); and the first of the far cascades, where a card
// casts its model's shadow.
inline constexpr int kCardViews = 8, kCardHeights = 4;  // views round; elevations for the shadows
inline constexpr int kCardWidth = 64, kCardHeight = 128;
inline constexpr float kCardPixels = 1.0f, kCardFadeFrom = 1.25f;
inline constexpr int kFarCascade = 2;
inline constexpr uint8_t kCarriesCard = 1, kCarriesCardShadow = 2;

// Halves want while it is above 1 and not among the supported sample counts.
int pickSampleCount(int want, const std::vector<int>& supported);

// What the 3-D frame draws, and who fills it:
// - with the track (after resetLevel): staticItems, batches through addInstances and one
//   uploadInstances, staticLamps, gapA/gapB/gapCount, winter; meshes and textures through
//   addMesh/addTexture. The sky through loadSky, its light through the sky-lighting fields
//   (sunDir, sunColor, sunIntensity, exposure, envIntensity, fogDensity, cloudCoverage,
//   lampScale, wetOverride, daySky).
// - every frame, before render: the camera through setCamera; showcase, vegDistance,
//   exposureGrade and time; frameItems, frameLamps, bones and particles, emptied and refilled
//   (render sorts the particles but empties nothing). A skinned item names its first matrix in
//   bones (world identity: the bones carry it to world space); a batch item is made by render.
// - then render(), the 2-D drawing, and present() to end the frame.
struct Gfx {
    // -- Settings and per-frame switches --------------------------------------------------
    // The graphics settings mirror; msaa always holds a count the device supports.
    GraphicsSettings settings;
    // Per-frame switches of world building.
    uint8_t showcase = 0;
    float vegDistance = 1.0f;
    float exposureGrade = 1.0f;
    uint8_t winter = 0, daySky = 0;
    // Wet look and lamp level.
    uint8_t wetOverride = 0;
    float lampScale = 0;
    // Frame extras.
    uint32_t extraFlags = 0;
    float motionBlur = 0;
    // Whether every opaque item's depth is laid down by a depth-only pass before the shading
    // and before the screen-space lighting's normals, or only the alpha-cut items' (-1 the
    // renderer's own choice, usesDepthPrepass; 0 the cut items only; 1 every item).
    int depthPrepassChoice = -1;

    // -- Device ------------------------------------------------------------------------------
    // The OpenGL context is device and immediate context in one.
    void* context = nullptr;
    plat::Window* hwnd = nullptr;  // the window the context presents into
    SwapChain swapChain;
    uint32_t backBufferView = 0;  // framebuffer drawing into swapChain.srgb, encoding on write
    uint8_t tearingAllowed = 1;  // the driver swaps without vertical sync: at once or adaptive
    int tearInterval = 0;         // the swap interval with vsync off: 0 at once, -1 adaptive
    int swapInterval = 2;    // last interval handed to the window; 2 before the first present
    uint8_t softwareGL = 0;  // the renderer is Mesa's llvmpipe, softpipe or swrast
    uint8_t occluded = 0;
    void* latencyWait = nullptr;  // the fence of the last presented frame, until waited on
    // Client size in pixels.
    int clientW = 0, clientH = 0;

    // -- Shaders and fixed state -------------------------------------------------------------
    // Shaders (separable programs), layouts, buffers, samplers, states.
    uint32_t VSMain = 0, VSFull = 0, VSPart = 0, VSUI = 0, PSMain = 0, PSShadow = 0, PSSky = 0, PSPart = 0,
             PSDown = 0, PSUp = 0, PSTone = 0, PSUI = 0, PSPre = 0, PSRT = 0, PSRTBlur = 0, PSSSR = 0;
    uint32_t PSUIImg = 0;
    uint32_t PSCloud = 0, PSFxaa = 0;
    uint32_t PSCopyZ = 0;
    // Copies of entry points compiled with a switch fixed, for software GL (see the FIX_
    // switches of the shader source); a slot left 0 falls back to the generic entry.
    uint32_t VSMainFixed[4] = {};     // plain, instanced, skinned, card
    uint32_t VSDepthFixed[2] = {};    // position only, for depth-only draws: plain, instanced
    uint32_t PSMainFixed[2][2] = {};  // [overcast sky][soft shadows]
    uint32_t PSMainPlain[2][2] = {};  // the same without the procedural surfaces
    uint32_t PSSkyFixed[2] = {}, PSCloudFixed[2] = {};  // [overcast sky]
    uint32_t PSToneFixed[2] = {};                       // [motion blur]
    uint32_t pipeline = 0;     // program pipeline the passes load their two stages into
    uint32_t meshLayout = 0, uiLayout = 0, emptyLayout = 0;  // vertex arrays
    uint32_t depthLayout = 0;  // meshLayout's position alone
    uint32_t Frame = 0, Draw = 0, PassCB = 0, Post = 0;     // uniform buffers 0..3
    uint32_t sLin = 0, sShadow = 0, sClamp = 0;
    uint32_t sLinLod = 0;  // sLin without anisotropy: units 3 and 5, read at explicit levels
    RasterState rsSolid, rsTwoSided, rsShadow, rsFullscreen;
    DepthState dsWrite, dsRead, dsReadBlend, dsShadow, dsOff, dsEqual;
    BlendState bsOpaque, bsAlpha, bsPremul, bsAdd;
    uint32_t noTexture = 0;  // 1 x 1, all zero: what "no texture" samples

    // -- Pass state: what drawList draws with -----------------------------------------------
    // The depth-only pixel-shader choice, and the pixel stage bound.
    uint8_t pickShadowPS = 0;
    uint32_t boundPS = 0;
    // While shadePS is set (the shading passes), an item draws with shadePS, or with plainPS
    // when its material has none of kProceduralSurfaces and plainPS is there.
    uint32_t shadePS = 0, plainPS = 0;
    // Which items drawList draws by whether they can discard (shadowPixelShader, the alpha
    // cuts): 0 all, 1 only those, 2 only the others.
    uint8_t cutFilter = 0;

    // -- Targets -----------------------------------------------------------------------------
    // Size-dependent targets.
    int allocW = 0, allocH = 0;
    // Dynamic resolution: the part of the targets drawn this frame.
    float dynScale = 1.0f;
    int renderW = 1, renderH = 1;
    // The scene's textures: multisampled colour (msaa > 1 only), depth, resolved HDR colour.
    // The views are framebuffers: msaaView and hdrView over the colour (the depth passes draw
    // into sceneFbo with colour writes off); hdrSrv is hdrColor again, as the passes after
    // the scene sample it.
    uint32_t msaaColor = 0, sceneDepth = 0, hdrColor = 0;
    uint32_t msaaView = 0, hdrView = 0, hdrSrv = 0;
    std::vector<Target> bloomChain;
    Target gDepth;
    Target gNorm, gSpec, rtHalf, rtFull, ssrTarget, cloudTarget, fxaaTarget;
    Target sceneMip;
    Target reflMip;
    // The passes' framebuffers over several targets: scene colour (multisampled or not) with
    // the scene depth; the pre-pass's normals, weights and depth.
    uint32_t sceneFbo = 0, preFbo = 0;
    uint32_t shadowMap = 0;
    uint32_t shadowSlices[4] = {};
    int shadowSize = 0;

    // -- Camera ------------------------------------------------------------------------------
    Vec3 eye;
    Mat4 view, proj;
    float fov = 1.0f, aspect = 1.0f, nearZ = 0.05f;

    // -- Sky, clouds and lamps ---------------------------------------------------------------
    // Sky lighting.
    Vec3 sunDir{0, 1, 0};
    Vec3 sunColor{1, 1, 1};
    float sunIntensity = 3, time = 0, exposure = 1, envIntensity = 1, hdriYaw = 0;
    float cloudCoverage = 0.62f, fogDensity = 1.0f / 9000.0f;
    Vec3 sh[9];
    // Sky and clouds.
    uint32_t skyTexture = 0, skyView = 0;
    int skyMips = 1;
    uint32_t cloudVolume = 0, cloudView = 0;
    std::string cloudStats;
    // Lamps built with the track, and this frame's.
    std::vector<Lamp> staticLamps;
    std::vector<Lamp> frameLamps;

    // -- Scene resources ---------------------------------------------------------------------
    std::vector<DynamicMeshSlot> dynamicSlots;
    std::vector<GpuMesh> meshes;
    std::vector<SceneTexture> textures;
    uint64_t baseMeshCount = 0, baseTextureCount = 0;
    // CPU copies of the scene resources, kept only by a renderer without a device, where they
    // are all there is of a level (adoptLevel uploads them); with a device the lists keep
    // their lengths, empty, and readMesh / readTexture read the device's own.
    std::vector<std::vector<Vertex>> cpuVertices;
    std::vector<std::vector<uint32_t>> cpuIndices;
    std::vector<CpuTexture> cpuTextures;
    // Moves on with every level reset, so that what is kept of the last scene is made again.
    uint32_t sceneVersion = 0;
    // Far cards: the records, the atlas (colour array, data array; read through sClamp), the
    // quad they are drawn with, the entry that draws their views, and the copies that draw them.
    std::vector<Card> cards;
    uint32_t cardColour = 0, cardData = 0, cardCasters = 0;
    int cardQuad = -1;
    uint32_t PSCardBake = 0;
    uint32_t PSMainCard[2][2] = {};  // as PSMainFixed, for cards
    uint32_t PSShadowFixed[2] = {};  // [card]

    // -- Scene lists -------------------------------------------------------------------------
    // Scene built with the track.
    std::vector<DrawItem> staticItems;
    std::vector<InstanceBatch> batches;
    std::vector<Inst> instRows;
    std::vector<InstanceBound> rowBounds;  // per row of instRows, made by uploadInstances
    // Ravine cut-aways.
    Vec4 gapA[8], gapB[8];
    int gapCount = 0;
    // This frame's lists.
    std::vector<DrawItem> frameItems;
    std::vector<Mat4> bones;
    std::vector<Part> particles;
    // This frame's culled rows: what each pass draws of the batches, copied in pass order.
    std::vector<Inst> frameRows;
    // Their buffers, which grow with slack and never shrink.
    uint32_t boneBuffer = 0, instBuffer = 0, partBuffer = 0;
    size_t boneCapacity = 0, instCapacity = 0, partCapacity = 0;
    uint32_t frameRowBuffer = 0;
    size_t frameRowCapacity = 0;

    // -- Shadow cascades ---------------------------------------------------------------------
    ShadowCascade cascades[4];
    uint32_t cascadeFrame = 0;
    // The lowest point a shadow can fall on (the scene's lowest static surface or instance);
    // -1e30 when unknown, and then shadows are taken to fall without end.
    float shadowFloor = -1e30f;
    uint64_t shadowFloorKey[3] = {};
    float splits[4] = {14, 52, 200, 800};

    // -- Timing and statistics ---------------------------------------------------------------
    // Timing: per ring slot (frameCounter % kTimingRing) the stamps' queries and the mask of
    // those issued; the smoothed section times.
    uint32_t disjointQueries[kTimingRing] = {};
    uint32_t timestampQueries[kTimingRing][kFrameStamps] = {};
    uint32_t frameCounter = 0;
    uint32_t sectionMasks[kTimingRing] = {};
    float gpuSectionMs[kFrameSections] = {};
    std::string gpuText, cpuText, trisText;
    uint64_t trisMain = 0, trisShadow = 0, trisLeaf = 0, trisSway = 0, trisTree = 0, trisFan = 0, trisOther = 0;
    // This frame's counts per geometry pass, into the pass drawList draws for (set by each
    // pass before it draws); passText holds the last frame's.
    PassCounts passCounts[kPassCount];
    int drawingPass = kPassShade;
    std::string passText;
    uint64_t lastShadedVertices = 0;  // passCounts[kPassShade].vertices of the last frame
    float cpuFrameMs = 0;

    // -- 2-D ---------------------------------------------------------------------------------
    std::vector<UiImage> uiImages;
    std::vector<int> freeUiImages;  // released entries of uiImages, for addUiImage to reuse
    std::vector<UiBatch> uiBatches;
    std::vector<UiVertex> uiVerts;
    uint32_t uiVertexBuffer = 0;
    uint32_t atlasView = 0;  // the glyph atlas texture (R8)
    Glyph glyphs[4][128];
    float fontPx[4] = {230, 120, 56, 28};
    float whiteUv[2] = {0, 0};
    std::string fontFamily;  // the face the atlas was painted with

    // -- Ray tracing -------------------------------------------------------------------------
    // Ray tracing status.
    uint8_t hwRtActive = 0, dxrDebug = 0;
    std::string rtStatus;
    // Ray tracer bridge: the tracer, and the view of its fence the renderer signals. The shared
    // textures are plain textures of this context: rtDepthTarget is a framebuffer over
    // rtShared[0], rtAoView an RGBA8 texture view of rtShared[2].
    Dxr* dxr = nullptr;
    uint8_t rtGaveUp = 0;
    RqFence* sharedFence = nullptr;
    uint64_t fenceValue = 0;
    uint32_t rtShared[4] = {};
    uint32_t rtDepthTarget = 0, rtAoView = 0;
    int rtSharedSize[2] = {0, 0};

    // Device start-up: context, back buffer, shaders, buffers, samplers, states, atlas and
    // targets. False with error set: why there is no OpenGL 4.5 core context, "swap chain
    // failed", or one line per shader entry point that failed.
    bool init(plat::Window* window, std::string& error);
    // The start-up log line for a started renderer.
    const char* startLogLine() const;
    // Compiles the 20 entry points of `source` and their fixed copies; every failure appends
    // "entry: message\n".
    bool compileShaders(const std::string& source, std::string& error);
    // Season of the shaders' misc.z: 0 none, 1 winter, 2 winter under the overcast day sky.
    int seasonMode() const;
    // The copies for this frame's switches and, for VSMain, the item's flags.
    uint32_t mainVertexShader(uint32_t drawFlags) const;
    // The position-only copy for a depth-only draw without a pixel shader; 0 where there is
    // none (skinned items, or the copy did not compile): the item takes mainVertexShader.
    uint32_t depthVertexShader(uint32_t drawFlags) const;
    uint32_t mainPixelShader() const;
    // mainPixelShader's copy without the procedural surfaces; 0 where there is none.
    uint32_t plainPixelShader() const;
    // Whether the depth pre-pass draws every opaque item: where vertices are cheap and shaded
    // fragments dear, on a GPU, with several samples, or where the last frame shaded fewer
    // vertices than it has pixels (the menu scene's one bike in a room). Software GL pays for
    // every vertex again on the calling thread: with one sample and many vertices it
    // pre-passes only the alpha-cut items, whose layered fragments are the dearest to shade
    // twice, and the others write their depth as they are shaded, nearest first.
    bool usesDepthPrepass() const;
    uint32_t skyPixelShader() const;
    uint32_t cloudPixelShader() const;
    uint32_t tonePixelShader() const;

    // Targets.
    void applySettings(const GraphicsSettings& s);
    GraphicsSettings graphicsSettings() const;
    void releaseTargets();
    void resize();
    // A new client size from the window: ignored when zero or unchanged.
    void onClientResize(int w, int h);

    // Loads a vertex and a pixel entry point into the pipeline.
    void bindStages(uint32_t vs, uint32_t ps);
    // Post block (uniform buffer 3).
    void setPost(float a0, float a1, float a2, float a3, float b0, float b1, float b2, float b3);

    // Sky and clouds. loadSky reads an embedded panorama by the path's file name, uploads it
    // with its mip chain and takes its sun and ambient light; on a read failure nothing
    // changes (error "could not read the sky image (assets\\alps_field_4k.hdr)"), on a
    // texture failure the previous sky is already gone ("sky texture failed").
    bool loadSky(const std::string& path, std::string& error);
    // loadSky's second half: the upload of a sky read with readSky (sky_image.h), which needs
    // no renderer and may run on a worker.
    bool uploadSky(const SkyImage& sky, std::string& error);
    // Grows the cloud noise volume on worker threads, uploads it and sets cloudStats.
    void growClouds();
    // growClouds' second half: the upload of a volume grown with growCloudVolume.
    void uploadClouds(const CloudVolume& volume);

    // 2-D.
    void drawQuad(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy, const Vec4& col);
    void drawTriangle(float ax, float ay, float bx, float by, float cx, float cy, const Vec4& col);
    void drawRect(float x, float y, float w, float h, const Vec4& col);
    int addUiImage(const uint8_t* rgba, int width, int height);
    // Deletes image's texture; a later addUiImage may give its index to another picture. An
    // index that holds no texture is left alone.
    void releaseUiImage(int image);
    void drawImage(int image, float x, float y, float w, float h, float alpha, bool fill);

    // Text.
    void buildFontAtlas();
    float textWidth(float px, const std::string& text) const;
    float drawText(float x, float y, float px, const Vec4& col, const std::string& text, int align, float shear);

    // Ends the frame: the 2-D layer, an optional screenshot, then the present, after which a
    // fence marks the frame. The screenshot's missing folders are made; false (and a
    // startup.log line) when it could not be written.
    bool present(const std::string& path = std::string());
    // Frame latency 1: waits at most timeoutMs for the GPU to finish the last presented
    // frame, then lets its fence go. Nothing to wait for when no frame was presented since.
    void waitFrameLatency(int timeoutMs);
    void releaseFrameFence();

    // Scene resources. Indices stay valid when the driver refuses a buffer or texture: the
    // entry is kept with no GL object and is never drawn.
    int addMesh(const std::vector<Vertex>& vertices, const std::vector<uint32_t>& indices);
    int addDynamicMesh();
    void updateDynamicMesh(int mesh, const std::vector<Vertex>& vertices, const std::vector<uint32_t>& indices);
    int addTexture(std::vector<uint8_t> pixels, int width, int height);
    int addInstances(int mesh, const Material& material, const std::vector<Inst>& rows, uint8_t castsShadow);
    // The instance buffer from instRows, and the rows' spheres (rowBounds) for culling.
    void uploadInstances();
    void resetLevel();
    // Takes over a level that a renderer without a device built behind stand-ins for this
    // renderer's base meshes and textures (its baseMeshCount and baseTextureCount), so every
    // index stays put: its meshes and textures are uploaded in order, its items, batches,
    // lamps and cut-aways move here. Call after resetLevel; false, with nothing changed, when
    // this renderer's base counts are not the stand-ins'.
    bool adoptLevel(Gfx& built);
    // What mesh m holds (its CPU copy, else read back from the device; a dynamic mesh as it
    // was last filled); empty for a damaged one or an index out of range.
    void readMesh(size_t m, std::vector<Vertex>& vertices, std::vector<uint32_t>& indices) const;
    // What texture t holds at full size as RGBA8 (its CPU copy, else read back from the
    // device); no pixels for a texture the device refused or an index out of range.
    CpuTexture readTexture(size_t t) const;
    // Makes coarser the mesh drawn in place of mesh where mesh's triangles would cover less
    // than a pixel; its shape must stay within mesh's. With casterOnly the coarser mesh (and
    // with it the rest of the chain) serves the shadow slices alone. Call before
    // uploadInstances. False, nothing changed, for an index out of range or a chain that
    // would lead back to mesh.
    bool setCoarserMesh(int mesh, int coarser, bool casterOnly = false);
    // The mesh of mesh's chain to draw where one metre of it covers pixelsPerMetre pixels (or
    // shadow texels): the first whose typical triangle covers at least a pixel (two texels),
    // or the coarsest (of those the view may draw, outside the shadow slices).
    int meshForDetail(int mesh, float pixelsPerMetre, bool shadow) const;
    // The mesh of a static or frame item's chain to draw in a pass: by the pixels a metre of
    // it covers where it comes nearest to the eye, or by the cascade's texel. A batch item's
    // mesh was chosen with its rows (cullBatchRows) and stays.
    int itemDetailMesh(const DrawItem& item, bool shadow, int cascade) const;
    void computeRowBounds();
    // A card for a model drawn as parts, each part's mesh an instance batch with a row for
    // every instance of the model, in the same order; inView 0 makes it only the model's caster
    // in the far cascades. Its pictures are drawn at uploadInstances. The card's index, or -1
    // (nothing changed) without a usable part.
    int addCard(const std::vector<CardPart>& parts, bool inView = true);
    // Draws every card's views into the atlas (a device only); a card that cannot be drawn
    // stays unbaked and its model keeps its meshes.
    void bakeCards();
    void releaseCards();
    // How much of an instance of mesh its card stands in for in a pass, where one metre of it
    // covers pixelsPerMetre pixels: 0 its meshes alone, 1 the card alone, between the two fade.
    float cardShare(int mesh, bool shadow, int cascade, float pixelsPerMetre) const;
    // The copy of a pass's shading entry that draws cards (the generic entries draw them
    // themselves); 0 for a pass that draws none.
    uint32_t cardPixelShader(uint32_t passShader) const;

    // Shadow cascades and draw lists.
    void fitCascades();
    // Once per frame after fitCascades: which slices are redrawn; shadowSizeChanged (and
    // showcase) force all four, except the slices beyond viewReach (the farthest view depth
    // that anything drawn this frame reaches), which no pixel reads: those wait until the
    // view reaches them.
    void decideCascadeRedraws(bool shadowSizeChanged, float viewReach = 1e30f);
    // The farthest view depth (metres along the view direction from the eye) that an item of
    // the lists within the frustum planes can reach with its sphere; at least nearZ, and no
    // more than enough once that is passed.
    float viewReach(const std::vector<const std::vector<DrawItem>*>& lists, const Vec4 planes[5], float enough) const;
    // fitCascades' second half: each slice's receivers (ShadowCascade::receivers, clearWithin).
    void setCascadeReceivers();
    // shadowFloor from the static items and the instances, worked out again only when they
    // changed; -1e30 while the static items are set aside (showcase).
    void updateShadowFloor();
    // Whether a caster's sphere can change what the cascade's slice holds for the frame: at
    // least a texel across, in the cylinder towards the sun, and with its shadow (its sphere
    // swept away from the sun down to shadowFloor) reaching the slice's receivers.
    bool casterInCascade(const Vec3& centre, float radius, int cascade) const;
    // Whether a batch is drawn this frame: no band, or the eye's distance to its reference
    // point within [near, far) times vegDistance.
    bool batchInBand(const InstanceBatch& b) const;
    // Whether an item passes the culling of a pass (mesh, shadow caster, translucency,
    // planes, vegetation distance).
    bool itemVisible(const DrawItem& item, bool shadow, int cascade, uint8_t translucent, const Vec4* planes,
                     int planeCount) const;
    // The depth-only pixel shader an item needs: PSShadow, or 0 for none.
    uint32_t shadowPixelShader(const DrawItem& item) const;
    // The Draw block's flags.x of an item.
    uint32_t drawFlags(const DrawItem& item) const;
    // Adds an item's triangles to the pass counters.
    void countTriangles(const DrawItem& item, bool shadow, uint64_t triangles);
    void drawList(const std::vector<DrawItem>& items, bool shadow, int cascade, uint8_t translucent,
                  const Vec4* planes, int planeCount);
    // Whether one instance's sphere lies in the pass: inside the planes (main passes), or in the
    // cascade's cylinder towards the sun and at least a texel across (shadow passes).
    bool instanceInPass(const InstanceBound& bound, bool shadow, int cascade, const Vec4* planes,
                        int planeCount) const;
    // The batch items a pass draws (out), cut down to the rows of their instances that lie in
    // the pass: the rows of items that draw alike (the ground cells of one model) gathered
    // into one item per mesh of the chain they are drawn with, finest first, and appended to
    // frameRows. Items of batches without row bounds keep all their rows.
    void cullBatchRows(const std::vector<DrawItem>& batchItems, bool shadow, int cascade, const Vec4* planes,
                       int planeCount, std::vector<DrawItem>& out);
    // frameRows into frameRowBuffer, which grows with slack and never shrinks.
    void uploadFrameRows();

    // The camera block from the race camera: eye, view (looking from eyePos at target), field
    // of view (radians), aspect from the client size, near plane and projection.
    void setCamera(const Vec3& eyePos, const Vec3& target, const Vec3& up, float fovY, float nearPlane,
                   float shiftX = 0.0f);

    // The 3-D frame: statistics, dynamic resolution, the Frame block, bones, particles and
    // the passes from the shadow cascades to the tone map, into the back buffer.
    void render();
    // Fills the Frame block of this frame (zeroed first): camera, sky, cascades, settings
    // switches, the nearest lamps and the dynamic-resolution rectangle.
    void fillFrame(FrameConstants& f, const Mat4& viewProj, const Mat4& prevViewProj, float frameIndex) const;
    // Issues the timestamp query of stamp k in the current ring slot and notes the CPU time.
    void gpuStamp(FrameStamp k);
    // Hardware ray tracing for this frame: starts the tracer on first use and makes the shared
    // textures for the render size; false once anything failed (given up for the run, the
    // reason in rtStatus).
    bool ensureRayTracing();
    // After the pre-pass: hands the tracer this frame's depth and normals and takes back its
    // occlusion (bound at unit 7) and reflections (in reflMip); false when the trace failed.
    bool traceHardwareFrame();
    // What the tracer reads of this renderer's scene and frame, read in place.
    DxrInput rayTracingInput() const;
    void releaseShared();
    // At shutdown: the tracer, what it shares with the renderer, the frame-latency handle.
    void stopRayTracing();
    // One full-screen triangle of pixel shader ps into framebuffer target at w x h; the
    // caller binds textures, states and Post beforehand.
    void fullscreen(uint32_t ps, uint32_t target, int w, int h);
};

// The shader source embedded at build time.
extern const char* const kShaderSource;

// Compiles one entry point of `source` as a separable program (vertex stage when `vertex`,
// else pixel stage). On failure appends "entry: message\n" to error and returns 0.
// `fixes` are defines placed after the prelude (the FIX_ switches of the source).
uint32_t compileShader(const std::string& source, const char* entry, bool vertex, std::string& error,
                       const char* fixes = "");
