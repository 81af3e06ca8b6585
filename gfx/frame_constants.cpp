// The Frame block: everything the shaders read once per frame.

#include "gfx/frame_stats.h"
#include "gfx/gfx.h"

// Reads the render size, cascades and tracing mode as they stand, so render() settles those before
// uploadFrameBlock calls this.
void Gfx::fillFrame(FrameConstants& f, const Mat4& viewProj, const Mat4& prevViewProj, float frameIndex) const {
    f = FrameConstants{};  // every member not set below stays 0
    f.viewProj = viewProj;
    f.view = view;
    f.invViewProj = viewProj.inverse();
    for (int c = 0; c < 4; ++c) f.shadowVP[c] = cascades[c].fitted;
    f.splits = {splits[0], splits[1], splits[2], splits[3]};
    f.camPos = {eye.x, eye.y, eye.z, time};
    f.sunDir = {sunDir.x, sunDir.y, sunDir.z, sunIntensity};
    f.sunColor = {sunColor.x, sunColor.y, sunColor.z, settings.clouds ? 0.55f : 0.0f};
    for (int i = 0; i < 9; ++i) f.sh[i] = {sh[i].x, sh[i].y, sh[i].z, 0};
    f.fog = {fogDensity, envIntensity, hdriYaw, float(skyMips - 1)};
    f.cloud = {cloudCoverage, 1, 9, 4};
    // At least 8 steps, so a setting of 4 gives 8; the last value needs both the setting and a
    // volume.
    f.cloud2 = {1500, 3300, float(settings.cloudSteps > 8 ? settings.cloudSteps : 8),
                (settings.clouds && cloudVolume) ? 1.0f : 0.0f};
    // The reciprocals are of the client area, not of the rendered size beside them; a size of 0
    // counts as 1 to avoid dividing by zero.
    f.screen = {float(renderW), float(renderH), 1.0f / float(clientW > 0 ? clientW : 1),
                1.0f / float(clientH > 0 ? clientH : 1)};
    f.misc = {exposure, (settings.shadows && !hwRtActive) ? 1.0f : 0.0f, float(seasonMode()), frameIndex};
    f.shadowTexel = {cascades[0].texelSize, cascades[1].texelSize, cascades[2].texelSize, cascades[3].texelSize};
    // Hardware tracing wins over the plain rt setting: 2, else 1, else 0.
    const float rtMode = hwRtActive ? 2.0f : (settings.rt ? 1.0f : 0.0f);
    f.rtOpt = {rtMode, (settings.wet || wetOverride) ? 1.0f : 0.0f, settings.soft ? 1.0f : 0.0f, nearZ};

    // The frame's lamps join the track's for the choice; the menu scene has only its own.
    static std::vector<Lamp> all;
    all.assign(staticLamps.begin(), staticLamps.end());
    all.insert(all.end(), frameLamps.begin(), frameLamps.end());
    // Frame lamps were appended last, so with 5 static lamps the menu scene passes 5, the index of
    // the first frame lamp.
    int count = selectLamps(all, showcase ? staticLamps.size() : 0, lampScale, eye, f.lightP, f.lightC);
    f.lightInfo = {float(count), lampScale, 0, 0};

    float aw = float(allocW > 0 ? allocW : 1), ah = float(allocH > 0 ? allocH : 1);
    // The drawn share of the allocated targets: 1200 of 1600 pixels gives 0.75.
    f.dyn = {float(renderW) / aw, float(renderH) / ah, 1.0f / aw, 1.0f / ah};
    // A count of 11 copies 8 and a negative one none; entries not copied keep the zeros from the
    // reset.
    int gaps = gapCount < 0 ? 0 : gapCount > 8 ? 8 : gapCount;
    for (int i = 0; i < gaps; ++i) {
        f.gapA[i] = gapA[i];
        f.gapB[i] = gapB[i];
    }
    f.prevViewProj = prevViewProj;
}

// The menu scene gives 0 even in winter.
int Gfx::seasonMode() const { return (!winter || showcase) ? 0 : daySky ? 2 : 1; }
