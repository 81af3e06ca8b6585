/*
 * Shrinks an RGBA picture by area averaging. For one axis, spans works out which source pixels an
 * output pixel covers and by how much; shrinkToCover calls it for columns and for rows, then
 * multiplies the two shares while summing. The result is built in a separate buffer and swapped in
 * at the end together with the new width and height, so an early return leaves all three
 * untouched.
 */
#include "online/art_scale.h"

#include <algorithm>
#include <cmath>

namespace {
// Which source pixels (first, count) and with what share each output pixel of a span covers.
struct Span {
    int first = 0;
    std::vector<float> weights;
};

// From 5 to 2 the step is 2.5: output 0 gets first 0 and weights 1, 1, 0.5; output 1 gets first 2
// and weights 0.5, 1, 1, so the middle pixel is split.
std::vector<Span> spans(int from, int to) {
    std::vector<Span> out(static_cast<size_t>(to));
    double step = double(from) / double(to);
    for (int o = 0; o < to; ++o) {
        double a = o * step, b = std::min(double(from), (o + 1) * step);
        Span& s = out[size_t(o)];
        s.first = int(a);
        for (int i = s.first; i < from && double(i) < b; ++i)
            s.weights.push_back(float(std::min(b, double(i + 1)) - std::max(a, double(i))));
    }
    return out;
}
}  // namespace

void shrinkToCover(std::vector<uint8_t>& rgba, int& width, int& height, int boxW, int boxH) {
    if (width <= 0 || height <= 0 || boxW <= 0 || boxH <= 0) return;
    double scale = std::max(double(boxW) / width, double(boxH) / height);
    if (scale >= 1) return;
    // Subtracting 1e-9 keeps a product that rounding left just above a whole number from gaining a
    // pixel. 4096x2048 for a 1000x600 box scales by 600/2048 to 1200x600.
    int w = std::clamp(int(std::ceil(width * scale - 1e-9)), 1, width);
    int h = std::clamp(int(std::ceil(height * scale - 1e-9)), 1, height);
    if (w == width && h == height) return;
    std::vector<Span> xs = spans(width, w), ys = spans(height, h);
    std::vector<uint8_t> out(size_t(w) * size_t(h) * 4);
    // Per output row: alpha-weighted colour and alpha, summed over the rows it covers.
    std::vector<float> sum(size_t(w) * 4);
    for (int oy = 0; oy < h; ++oy) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        const Span& sy = ys[size_t(oy)];
        float area = 0;
        for (size_t j = 0; j < sy.weights.size(); ++j) {
            const uint8_t* row = rgba.data() + size_t(sy.first + int(j)) * size_t(width) * 4;
            float wy = sy.weights[j];
            for (int ox = 0; ox < w; ++ox) {
                const Span& sx = xs[size_t(ox)];
                float* acc = &sum[size_t(ox) * 4];
                for (size_t i = 0; i < sx.weights.size(); ++i) {
                    const uint8_t* p = row + size_t(sx.first + int(i)) * 4;
                    float k = wy * sx.weights[i], ka = k * p[3];
                    acc[0] += ka * p[0];
                    acc[1] += ka * p[1];
                    acc[2] += ka * p[2];
                    acc[3] += ka;
                }
            }
        }
        for (float wy : sy.weights) area += wy;
        for (int ox = 0; ox < w; ++ox) {
            float cover = 0;
            for (float wx : xs[size_t(ox)].weights) cover += wx;
            const float* acc = &sum[size_t(ox) * 4];
            uint8_t* q = &out[(size_t(oy) * size_t(w) + size_t(ox)) * 4];
            // Dividing by the summed alpha undoes the weighting; where that sum is 0 the colour is
            // set to 0 instead of dividing by zero.
            for (int c = 0; c < 3; ++c) q[c] = acc[3] > 0 ? uint8_t(std::lround(std::clamp(acc[c] / acc[3], 0.0f, 255.0f))) : 0;
            // Two opaque and two fully transparent pixels merged into one give 510 / 4 = 127.5,
            // stored as 128.
            q[3] = uint8_t(std::lround(std::clamp(acc[3] / (area * cover), 0.0f, 255.0f)));
        }
    }
    rgba.swap(out);
    width = w;
    height = h;
}
