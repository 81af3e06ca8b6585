#include "race/track_validate.h"

#include <cmath>

#include "app/math.h"

namespace {

constexpr int kValidationSteps = 4000;
constexpr float kResampleStep = 6.0f;

float chordHeading(const std::vector<float>& xs, const std::vector<float>& zs, int a, int b) {
    return std::atan2(zs[b] - zs[a], xs[b] - xs[a]);
}

}  // namespace

bool validateTrack(const std::vector<GroundPoint>& points, std::string& message) {
    if (points.size() < 4) {
        message = "Place at least 4 points";
        return false;
    }
    std::vector<float> xs, zs;
    sampleTrackSpline(points, kValidationSteps, xs, zs);
    std::vector<float> cum;
    cumulativeChords(xs, zs, cum);
    const float total = cum[kValidationSteps];
    if (total < 900.0f) {
        message = "Too short: make it at least 900 m";
        return false;
    }
    // A length that cannot be measured (coordinates so large that the sum overflows) is
    // no more raceable than one that is too long.
    if (!(total <= 12000.0f)) {
        message = "Too long: keep it under 12 km";
        return false;
    }
    // Roughly one index per 6 m of road; the chord table only grows, so one forward walk
    // finds the first sample at or past each mark.
    std::vector<int> idx;
    int j = 0;
    for (int k = 0;; ++k) {
        float e = kResampleStep * static_cast<float>(k);
        if (k > 0 && !(e < total)) break;
        while (j < kValidationSteps && cum[j] < e) ++j;
        idx.push_back(j);
    }
    const int n = static_cast<int>(idx.size());
    for (int k = 0; k < n; ++k) {
        int a = idx[k], b = idx[(k + 1) % n], c = idx[(k + 2) % n];
        float turn = chordHeading(xs, zs, b, c) - chordHeading(xs, zs, a, b);
        while (turn > kPi) turn -= kTwoPi;
        while (turn < -kPi) turn += kTwoPi;
        if (std::fabs(turn) > 0.32f) {
            message = "A corner is too tight: spread the points out";
            return false;
        }
    }
    for (int a = 0; a < n; ++a) {
        for (int b = a + 1; b < n; ++b) {
            float h = kResampleStep * static_cast<float>(b - a);
            if (std::fmin(h, total - h) < 90.0f) continue;
            float dx = xs[idx[b]] - xs[idx[a]], dz = zs[idx[b]] - zs[idx[a]];
            if (std::sqrt(dx * dx + dz * dz) < 28.0f) {
                message = "The road crosses or touches itself";
                return false;
            }
        }
    }
    message.clear();
    return true;
}

bool validateTrack(std::string& message) { return validateTrack(customPoints, message); }
