// Far cards: a model drawn in parts gets a card, pictures of it from a ring of views round its
// vertical axis drawn at level build into one atlas (colour and coverage; normal and depth;
// roughness and foliage; and, from above, the coverage of its shadow casters), each view with its own
// mip chain made here so that coverage neither bleeds nor thins out with distance.
#include <algorithm>
#include <cmath>

#include "gfx/card_pictures.h"
#include "gfx/frame_passes.h"
#include "gfx/gfx.h"
#include "platform/sdl/gl.h"

namespace {

// The views are drawn at twice the card's size and boxed down, so edges come out smooth.
constexpr int kBakeScale = 2;
// The footprint of a needle card's pattern at the distances cards stand in: the solid spray
// the meshes show there.
constexpr float kFarNeedleFootprint = 1.0f;

int mipLevels(int w, int h) {
    int n = 1;
    for (int s = std::max(w, h); s > 1; s >>= 1) ++n;
    return n;
}

GLuint arrayTexture(GLenum format, int layers) {
    GLuint t = 0;
    glCreateTextures(GL_TEXTURE_2D_ARRAY, 1, &t);
    glTextureStorage3D(t, mipLevels(kCardWidth, kCardHeight), format, kCardWidth, kCardHeight, layers);
    return t;
}

// The card's quad round the model's axis (the widest reach of any part from the axis and the
// parts' heights) and the sphere about its casters on the axis, read from the meshes.
bool cardExtent(const Gfx& g, Card& card) {
    float reach = 0, lo = 1e30f, hi = -1e30f, castLo = 1e30f, castHi = -1e30f;
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<Vec3> casters;
    for (const CardPart& p : card.parts) {
        g.readMesh(size_t(p.mesh), vertices, indices);
        for (const Vertex& v : vertices) {
            reach = std::max(reach, std::sqrt(v.position.x * v.position.x + v.position.z * v.position.z));
            lo = std::min(lo, v.position.y);
            hi = std::max(hi, v.position.y);
            if (!p.castsShadow) continue;
            casters.push_back(v.position);
            castLo = std::min(castLo, v.position.y);
            castHi = std::max(castHi, v.position.y);
        }
    }
    if (!(reach > 0) || !(hi > lo)) return false;
    // Room for the swaying of the meshes beside it.
    card.halfWidth = reach * 1.02f + 0.05f;
    card.bottom = lo;
    card.top = hi + 0.05f;
    card.casterHeight = casters.empty() ? 0 : 0.5f * (castLo + castHi);
    float r = 0;
    for (const Vec3& p : casters) r = std::max(r, (p - Vec3{0, card.casterHeight, 0}).length());
    card.casterRadius = r > 0 ? r * 1.02f + 0.05f : 0;
    return true;
}

// A view of the card from direction d, far out: x to the right (level), y up the picture, z
// towards the eye; and an orthographic projection of the given half width and height round
// the point looked at, with reversed depth (nearer is larger) over reach either side of it.
struct BakeView {
    Mat4 view, viewProj;
    Vec3 eye;
};
BakeView bakeView(const Vec3& d, const Vec3& at, float halfWidth, float bottom, float top, float reach) {
    const float far = 1000.0f;
    const Vec3 right = normalize(Vec3{d.z, 0, -d.x});
    const Vec3 up = cross(d, right);
    BakeView b;
    b.eye = at + d * far;
    const Vec3 rows[3] = {right, up, d};
    for (int r = 0; r < 3; ++r) {
        b.view.at(r, 0) = rows[r].x, b.view.at(r, 1) = rows[r].y, b.view.at(r, 2) = rows[r].z;
        b.view.at(r, 3) = -dot(rows[r], at);
    }
    b.view.at(2, 3) -= far;
    Mat4 p;
    p.at(0, 0) = 1.0f / halfWidth;
    p.at(1, 1) = 2.0f / (top - bottom);
    p.at(1, 3) = -(top + bottom) / (top - bottom);
    p.at(2, 2) = 1.0f / (2.0f * reach);
    p.at(2, 3) = (far + reach) / (2.0f * reach);
    b.viewProj = p.mul(b.view);
    return b;
}

// Round the vertical axis: view v of kCardViews; height k of kCardHeights climbs from the horizon.
Vec3 aroundAxis(int v) {
    const float a = 2.0f * kPi * float(v) / float(kCardViews);
    return {std::sin(a), 0, std::cos(a)};
}
Vec3 fromAbove(int v, int k) {
    const float e = 0.5f * kPi * (float(k) + 0.5f) / float(kCardHeights);
    return aroundAxis(v) * std::cos(e) + Vec3{0, std::sin(e), 0};
}

// The targets views are drawn into: the colour, shape and look of the views a card is seen
// by, or (depthOnly) the depth alone, all the views of its casters need.
struct BakeTargets {
    GLuint colour = 0, shape = 0, look = 0, depth = 0, fbo = 0;
    bool make(int w, int h, bool depthOnly) {
        glCreateFramebuffers(1, &fbo);
        glCreateTextures(GL_TEXTURE_2D, 1, &depth);
        glTextureStorage2D(depth, 1, GL_DEPTH_COMPONENT32F, w, h);
        glNamedFramebufferTexture(fbo, GL_DEPTH_ATTACHMENT, depth, 0);
        if (depthOnly) {
            glNamedFramebufferDrawBuffer(fbo, GL_NONE);
            return glCheckNamedFramebufferStatus(fbo, GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        }
        glCreateTextures(GL_TEXTURE_2D, 1, &colour);
        glTextureStorage2D(colour, 1, GL_SRGB8_ALPHA8, w, h);
        glCreateTextures(GL_TEXTURE_2D, 1, &shape);
        glTextureStorage2D(shape, 1, GL_RGBA8, w, h);
        glCreateTextures(GL_TEXTURE_2D, 1, &look);
        glTextureStorage2D(look, 1, GL_RGBA8, w, h);
        glNamedFramebufferTexture(fbo, GL_COLOR_ATTACHMENT0, colour, 0);
        glNamedFramebufferTexture(fbo, GL_COLOR_ATTACHMENT1, shape, 0);
        glNamedFramebufferTexture(fbo, GL_COLOR_ATTACHMENT2, look, 0);
        const GLenum buffers[3] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2};
        glNamedFramebufferDrawBuffers(fbo, 3, buffers);
        return glCheckNamedFramebufferStatus(fbo, GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    ~BakeTargets() {
        if (fbo) glDeleteFramebuffers(1, &fbo);
        for (GLuint t : {colour, shape, look, depth})
            if (t) glDeleteTextures(1, &t);
    }
};

// One tile of a target (the tiles of a row side by side, the rows upwards).
std::vector<uint8_t> readBack(GLuint texture, int tile, int row, int w, int h) {
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    glGetTextureSubImage(texture, 0, tile * w, row * h, 0, w, h, 1, GL_RGBA, GL_UNSIGNED_BYTE, GLsizei(px.size()),
                         px.data());
    return px;
}

// One tile's coverage from its depth (cleared to 0, reversed: anything drawn lies above it),
// as the alpha of RGBA pixels.
std::vector<uint8_t> readCoverage(GLuint depth, int tile, int row, int w, int h) {
    std::vector<float> d(size_t(w) * size_t(h));
    glGetTextureSubImage(depth, 0, tile * w, row * h, 0, w, h, 1, GL_DEPTH_COMPONENT, GL_FLOAT,
                         GLsizei(d.size() * sizeof(float)), d.data());
    std::vector<uint8_t> px(d.size() * 4, 0);
    for (size_t i = 0; i < d.size(); ++i) px[i * 4 + 3] = d[i] > 0.0f ? 255 : 0;
    return px;
}

// The views are drawn at twice the card's size into tiles of this size.
constexpr int kTileWidth = kCardWidth * kBakeScale, kTileHeight = kCardHeight * kBakeScale;

// Without every copy that draws them, the models keep their meshes.
bool cardCopiesReady(const Gfx& g) {
    bool copies = g.PSCardBake && g.PSShadowFixed[1] && g.VSMainFixed[3] && g.meshLayout;
    for (const auto& row : g.PSMainCard)
        for (uint32_t ps : row) copies = copies && ps;
    return copies;
}

// The unit quad every card is drawn on, made once.
void ensureCardQuad(Gfx& g) {
    if (g.cardQuad >= 0 && size_t(g.cardQuad) < g.meshes.size() && g.meshes[size_t(g.cardQuad)].indexCount != 0) return;
    std::vector<Vertex> quad(4);
    const float corners[4][2] = {{-1, 0}, {1, 0}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i) quad[size_t(i)].position = {corners[i][0], corners[i][1], 0};
    g.cardQuad = g.addMesh(quad, {0, 1, 2, 0, 2, 3});
}

// A card's views are drawn side by side into one target each (its ring round the axis; its
// views from above, a row an elevation) and read back once: software GL then shades them
// together over all its threads instead of waiting for one small picture at a time.
bool makeAtlas(Gfx& g, BakeTargets& ring, BakeTargets& above) {
    const int layers = int(g.cards.size()) * kCardViews, casterLayers = layers * kCardHeights;
    GLint maxLayers = 0;
    glGetIntegerv(GL_MAX_ARRAY_TEXTURE_LAYERS, &maxLayers);
    if (std::max(2 * layers, casterLayers) > maxLayers || !ring.make(kTileWidth * kCardViews, kTileHeight, false) ||
        !above.make(kTileWidth * kCardViews, kTileHeight * kCardHeights, true))
        return false;
    g.cardColour = arrayTexture(GL_SRGB8_ALPHA8, layers);
    g.cardData = arrayTexture(GL_RGBA8, 2 * layers);
    g.cardCasters = arrayTexture(GL_R8, casterLayers);
    return true;
}

// The draws go through the draw lists, whose counters and eye belong to the frames.
struct FrameCounters {
    uint64_t tris[7];
    Vec3 eye;
};
FrameCounters saveCounters(const Gfx& g) {
    return {{g.trisMain, g.trisShadow, g.trisLeaf, g.trisSway, g.trisTree, g.trisFan, g.trisOther}, g.eye};
}
void restoreCounters(Gfx& g, const FrameCounters& c) {
    g.eye = c.eye;
    g.trisMain = c.tris[0], g.trisShadow = c.tris[1], g.trisLeaf = c.tris[2], g.trisSway = c.tris[3];
    g.trisTree = c.tris[4], g.trisFan = c.tris[5], g.trisOther = c.tris[6];
}

void beginBake(Gfx& g) {
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, g.Frame);
    glBindBufferBase(GL_UNIFORM_BUFFER, 1, g.Draw);
    glBindBufferBase(GL_UNIFORM_BUFFER, 2, g.PassCB);
    bindFrameSamplers(g);
    glDepthRangef(0.0f, 1.0f);
    glEnable(GL_FRAMEBUFFER_SRGB);
    applyBlend(g.bsOpaque);
    glBindVertexArray(g.meshLayout);
    g.bindStages(g.VSMain, g.PSCardBake);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void endBake() {
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_FRAMEBUFFER_SRGB);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
}

void clearTargets(const Gfx& g, const BakeTargets& t) {
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, t.fbo);
    const float zero[4] = {0, 0, 0, 0};
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (t.colour)
        for (int i = 0; i < 3; ++i) glClearNamedFramebufferfv(t.fbo, GL_COLOR, i, zero);
    clearDepth(t.fbo, 0.0f);
    applyDepth(g.dsWrite);
    glEnable(GL_SCISSOR_TEST);
}

// Draws the items seen from b into one tile of the bound target.
void drawView(Gfx& g, const BakeView& b, float halfWidth, int tile, int row, const std::vector<DrawItem>& items) {
    g.eye = b.eye;
    FrameConstants fc;
    fc.view = b.view;
    fc.viewProj = b.viewProj;
    fc.camPos = {g.eye.x, g.eye.y, g.eye.z, 0};
    fc.misc = {0, 0, g.winter ? 1.0f : 0.0f, 0};
    fc.screen = {float(kTileWidth), float(kTileHeight), 0, 0};
    glNamedBufferSubData(g.Frame, 0, sizeof fc, &fc);
    PassConstants pc;
    pc.passVP = b.viewProj;
    pc.passInfo = {float(g.shadowSize), 0, halfWidth, kFarNeedleFootprint};
    glNamedBufferSubData(g.PassCB, 0, sizeof pc, &pc);
    glViewport(tile * kTileWidth, row * kTileHeight, kTileWidth, kTileHeight);
    glScissor(tile * kTileWidth, row * kTileHeight, kTileWidth, kTileHeight);
    g.drawList(items, false, -1, 0, nullptr, 0);
}

// The card's parts as draw items: all of them, and those that cast shadows.
void partItems(const Card& card, std::vector<DrawItem>& all, std::vector<DrawItem>& casters) {
    for (const CardPart& p : card.parts) {
        DrawItem it;
        it.mesh = p.mesh;
        it.material = p.material;
        it.castsShadow = p.castsShadow;
        all.push_back(it);
        if (p.castsShadow) casters.push_back(it);
    }
}

// The ring of views round the axis, read back and stored with their mips from layer first on.
void bakeRing(Gfx& g, const Card& card, int first, const BakeTargets& ring, const std::vector<DrawItem>& all) {
    const int bw = kTileWidth, bh = kTileHeight;
    clearTargets(g, ring);
    for (int v = 0; v < kCardViews; ++v)
        drawView(g, bakeView(aroundAxis(v), {}, card.halfWidth, card.bottom, card.top, card.halfWidth), card.halfWidth,
                 v, 0, all);
    for (int v = 0; v < kCardViews; ++v) {
        CardPicture pic = cardPicture(readBack(ring.colour, v, 0, bw, bh), readBack(ring.shape, v, 0, bw, bh),
                                      readBack(ring.look, v, 0, bw, bh), bw, bh, kBakeScale);
        for (size_t lv = 0; lv < pic.levels.size(); ++lv) {
            const CardLevel& l = pic.levels[lv];
            glTextureSubImage3D(g.cardColour, GLint(lv), 0, 0, first + v, l.width, l.height, 1, GL_RGBA,
                                GL_UNSIGNED_BYTE, l.colour.data());
            glTextureSubImage3D(g.cardData, GLint(lv), 0, 0, 2 * (first + v), l.width, l.height, 1, GL_RGBA,
                                GL_UNSIGNED_BYTE, l.shape.data());
            glTextureSubImage3D(g.cardData, GLint(lv), 0, 0, 2 * (first + v) + 1, l.width, l.height, 1, GL_RGBA,
                                GL_UNSIGNED_BYTE, l.look.data());
        }
    }
}

// The casters alone from above, for the shadow slices: only where they cover counts, so they
// lay down their depth as in the shadow slices (cut where those cut them).
void drawCasters(Gfx& g, const Card& card, const BakeTargets& above, const std::vector<DrawItem>& casters) {
    const Vec3 centre{0, card.casterHeight, 0};
    const float r = card.casterRadius;
    clearTargets(g, above);
    glUseProgramStages(g.pipeline, GL_FRAGMENT_SHADER_BIT, 0);
    g.boundPS = 0;
    g.pickShadowPS = 1;
    for (int k = 0; k < kCardHeights; ++k)
        for (int v = 0; v < kCardViews; ++v)
            drawView(g, bakeView(fromAbove(v, k), centre, r, -r, r, r), r, v, k, casters);
    g.pickShadowPS = 0;
    g.bindStages(g.VSMain, g.PSCardBake);
}

// The casters' coverage, read back and stored with its mips from the card's caster layers on.
void storeCasters(Gfx& g, int first, const BakeTargets& above) {
    const int bw = kTileWidth, bh = kTileHeight;
    for (int k = 0; k < kCardHeights; ++k)
        for (int v = 0; v < kCardViews; ++v) {
            std::vector<CoverageLevel> levels =
                coveragePicture(readCoverage(above.depth, v, k, bw, bh), 3, bw, bh, kBakeScale);
            const int layer = first * kCardHeights + k * kCardViews + v;
            for (size_t lv = 0; lv < levels.size(); ++lv)
                glTextureSubImage3D(g.cardCasters, GLint(lv), 0, 0, layer, levels[lv].width, levels[lv].height, 1,
                                    GL_RED, GL_UNSIGNED_BYTE, levels[lv].cover.data());
        }
}

void bakeCard(Gfx& g, Card& card, int first, const BakeTargets& ring, const BakeTargets& above) {
    if (!cardExtent(g, card)) return;
    std::vector<DrawItem> all, casters;
    partItems(card, all, casters);
    // A card that only casts shadows is never seen: its ring stays empty.
    if (card.inView) bakeRing(g, card, first, ring, all);
    card.firstLayer = first;
    if (casters.empty() || !(card.casterRadius > 0)) return;
    drawCasters(g, card, above, casters);
    storeCasters(g, first, above);
    card.casterLayer = first * kCardHeights;
}

}  // namespace

int Gfx::addCard(const std::vector<CardPart>& parts, bool inView) {
    Card card;
    card.inView = inView ? 1 : 0;
    for (const CardPart& p : parts) {
        if (p.mesh < 0 || size_t(p.mesh) >= meshes.size() || meshes[size_t(p.mesh)].card >= 0) continue;
        card.parts.push_back(p);
        card.detail = std::max(card.detail, meshes[size_t(p.mesh)].triangleSize);
    }
    if (card.parts.empty() || !(card.detail > 0)) return -1;
    const int index = int(cards.size());
    size_t tinted = 0, caster = card.parts.size();
    for (size_t i = card.parts.size(); i-- > 0;) {
        if (card.parts[i].material.flags & F_TREE) tinted = i;
        if (card.parts[i].castsShadow) caster = i;
    }
    for (size_t i = 0; i < card.parts.size(); ++i) {
        GpuMesh& m = meshes[size_t(card.parts[i].mesh)];
        m.card = index;
        m.cardCarrier = uint8_t((i == tinted ? kCarriesCard : 0) | (i == caster ? kCarriesCardShadow : 0));
    }
    cards.push_back(std::move(card));
    return index;
}

float Gfx::cardShare(int mesh, bool shadow, int cascade, float pixelsPerMetre) const {
    if (mesh < 0 || size_t(mesh) >= meshes.size()) return 0;
    const int c = meshes[size_t(mesh)].card;
    if (c < 0 || size_t(c) >= cards.size() || cards[size_t(c)].firstLayer < 0) return 0;
    if (shadow) return cascade >= kFarCascade ? 1.0f : 0.0f;
    if (!cards[size_t(c)].inView || !(pixelsPerMetre > 0)) return 0;
    const float px = cards[size_t(c)].detail * pixelsPerMetre;
    return std::clamp((kCardFadeFrom - px) / (kCardFadeFrom - kCardPixels), 0.0f, 1.0f);
}

void Gfx::releaseCards() {
    if (context)
        for (uint32_t t : {cardColour, cardData, cardCasters})
            if (t) glDeleteTextures(1, &t);
    cardColour = cardData = cardCasters = 0;
    for (Card& c : cards) c.firstLayer = c.casterLayer = -1;
}

void Gfx::bakeCards() {
    releaseCards();
    if (!context || cards.empty() || !cardCopiesReady(*this)) return;
    ensureCardQuad(*this);
    BakeTargets ring, above;
    if (!makeAtlas(*this, ring, above)) return;
    const FrameCounters saved = saveCounters(*this);
    beginBake(*this);
    for (size_t c = 0; c < cards.size(); ++c) bakeCard(*this, cards[c], int(c) * kCardViews, ring, above);
    endBake();
    restoreCounters(*this, saved);
}
