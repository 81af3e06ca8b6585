// Far-to-near orders for blending, and near-to-far for shading without a depth pre-pass. The
// key is computed per comparison; a NaN key counts as farthest so that a damaged position
// keeps the comparison a strict ordering.
#include <algorithm>
#include <cmath>
#include <limits>

#include "gfx/gfx.h"

namespace {

float distanceKey(const Vec3& p, const Vec3& eye) {
    float d = (p - eye).lengthSq();
    return std::isnan(d) ? std::numeric_limits<float>::infinity() : d;
}

}  // namespace

void sortItemsFarToNear(std::vector<DrawItem>& items, const Vec3& eye) {
    std::sort(items.begin(), items.end(), [&](const DrawItem& a, const DrawItem& b) {
        return distanceKey(a.centre, eye) > distanceKey(b.centre, eye);
    });
}

void sortItemsNearToFar(std::vector<DrawItem>& items, const Vec3& eye) {
    std::stable_sort(items.begin(), items.end(), [&](const DrawItem& a, const DrawItem& b) {
        return distanceKey(a.centre, eye) < distanceKey(b.centre, eye);
    });
}

void sortParticlesFarToNear(std::vector<Part>& parts, const Vec3& eye) {
    std::sort(parts.begin(), parts.end(), [&](const Part& a, const Part& b) {
        return distanceKey({a.posSize.x, a.posSize.y, a.posSize.z}, eye) >
               distanceKey({b.posSize.x, b.posSize.y, b.posSize.z}, eye);
    });
}
