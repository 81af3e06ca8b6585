// 2-D primitives: each call appends triangles to this frame's list; present draws them in
// call order over the finished frame.
#include "gfx/gfx.h"
#include "platform/sdl/gl.h"

namespace {
UiVertex vert(float x, float y, float u, float v, const Vec4& c) { return {x, y, u, v, c.x, c.y, c.z, c.w}; }
}  // namespace

// Splits the quad into a-b-c and a-c-d, so the corners must follow the outline in order. All
// vertices share one texture coordinate, which leaves col as the only thing that varies between
// shapes.
void Gfx::drawQuad(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy, const Vec4& col) {
    float u = whiteUv[0], v = whiteUv[1];
    uiVerts.push_back(vert(ax, ay, u, v, col));
    uiVerts.push_back(vert(bx, by, u, v, col));
    uiVerts.push_back(vert(cx, cy, u, v, col));
    uiVerts.push_back(vert(ax, ay, u, v, col));
    uiVerts.push_back(vert(cx, cy, u, v, col));
    uiVerts.push_back(vert(dx, dy, u, v, col));
}

void Gfx::drawTriangle(float ax, float ay, float bx, float by, float cx, float cy, const Vec4& col) {
    float u = whiteUv[0], v = whiteUv[1];
    uiVerts.push_back(vert(ax, ay, u, v, col));
    uiVerts.push_back(vert(bx, by, u, v, col));
    uiVerts.push_back(vert(cx, cy, u, v, col));
}

void Gfx::drawRect(float x, float y, float w, float h, const Vec4& col) {
    drawQuad(x, y, x + w, y, x + w, y + h, x, y + h, col);
}

// Returns an index into uiImages that stays valid until releaseUiImage, or -1 on failure. The
// entries never move to another index, because a released slot is refilled instead of being
// erased.
int Gfx::addUiImage(const uint8_t* rgba, int width, int height) {
    if (!rgba || width <= 0 || height <= 0 || !context) return -1;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (width > maxSize || height > maxSize) return -1;
    // Clears older errors, so that the single check after the upload covers just the calls made
    // here.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLuint tex = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &tex);
    glTextureStorage2D(tex, 1, GL_SRGB8_ALPHA8, width, height);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTextureSubImage2D(tex, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    if (!tex || glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &tex);
        return -1;
    }
    if (!freeUiImages.empty()) {
        int image = freeUiImages.back();
        freeUiImages.pop_back();
        uiImages[size_t(image)] = {tex, width, height};
        return image;
    }
    uiImages.push_back({tex, width, height});
    return int(uiImages.size()) - 1;
}

void Gfx::releaseUiImage(int image) {
    // The zero view marks a slot as free already. Without this test a second release would list
    // the slot twice, and two later images would share one index.
    if (image < 0 || image >= int(uiImages.size()) || uiImages[size_t(image)].view == 0) return;
    if (context) glDeleteTextures(1, &uiImages[size_t(image)].view);
    uiImages[size_t(image)] = UiImage{};
    freeUiImages.push_back(image);
}

// With fill the box is covered and the image cropped equally on both sides: 200x100 in a 100x100
// box has ia 2 and ba 1, so u runs from 0.25 to 0.75. Without it the whole image is fitted and
// centred: the same image is drawn 50 high, 25 below the box's top. The negated comparisons also
// turn away NaN sizes.
void Gfx::drawImage(int image, float x, float y, float w, float h, float alpha, bool fill) {
    if (image < 0 || image >= int(uiImages.size()) || !(w > 0) || !(h > 0)) return;
    const UiImage& img = uiImages[size_t(image)];
    if (!(img.width > 0) || !(img.height > 0)) return;  // released
    float ia = float(img.width) / float(img.height);
    float ba = w / h;
    float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
    if (fill) {
        if (ia > ba) {
            u0 = (1 - ba / ia) * 0.5f;
            u1 = 1 - u0;
        } else {
            v0 = (1 - ia / ba) * 0.5f;
            v1 = 1 - v0;
        }
    } else if (ia > ba) {
        float nh = w / ia;
        y += (h - nh) * 0.5f;
        h = nh;
    } else {
        float nw = ia * h;
        x += (w - nw) * 0.5f;
        w = nw;
    }
    // A batch records the vertex index from which an image applies. The second entry, with -1,
    // ends the range, so shapes added afterwards are not drawn with this picture.
    uiBatches.push_back({uiVerts.size(), image});
    Vec4 c{1, 1, 1, alpha};
    UiVertex tl = vert(x, y, u0, v0, c), tr = vert(x + w, y, u1, v0, c);
    UiVertex br = vert(x + w, y + h, u1, v1, c), bl = vert(x, y + h, u0, v1, c);
    uiVerts.insert(uiVerts.end(), {tl, tr, br, tl, br, bl});
    uiBatches.push_back({uiVerts.size(), -1});
}
