// The builders of the bike model's parts, each adding its nodes to the model under construction:
// the chassis the G, N, M and C bikes share, the 'S' roadster on its own parts, the kits that
// make the four shared-frame bikes what they are, the instrument cluster and the rider.
#pragma once

#include "tools/assetgen/bike_builder.h"

// Wheels, brakes, swing arm, chain, pegs, grips and levers of the four shared-frame bikes, and
// the rig's named points (grip points, levers, lamp points).
void buildSharedChassis(BikeBuilder& b);
// "DAZO 960 S": V-twin roadster, trellis frame, single-sided swing arm, twin projectors.
void buildRoadster(BikeBuilder& b);
// "Ridevu DU-D": hyperbike, full fairing with carbon winglets and a bubble screen.
void buildHyperbike(BikeBuilder& b);
// "Ravir 1290": naked streetfighter with a round LED pod.
void buildStreetfighter(BikeBuilder& b);
// "Mojave SM": supermoto, long-travel forks, high front fender, narrow seat.
void buildSupermoto(BikeBuilder& b);
// "Ton-Up 900": cafe racer, chrome headlamp bucket, clip-ons, seat cowl.
void buildCafeRacer(BikeBuilder& b);
// The 'S' bike's display: one mesh per digit, gear, unit and bar state under "DazoTFT".
void buildCluster(BikeBuilder& b);
// The rider: the skeleton in the riding pose with the hands on the grips, the skinned suit,
// gloves and boots, and the helmet on the head.
void buildRider(BikeBuilder& b, const Vec3& gripR, const Vec3& gripL);

// A telescopic fork for one bike: stanchions and clamps on the steering, sliders on the fork
// pivot. Upside-down forks carry the thick tube on top.
struct ForkStyle {
    float spread = 0.1f;        // half the distance between the legs
    float top = 1.04f;          // height of the top clamp
    float bottomClamp = 0.86f;  // height of the bottom clamp
    float sliderTop = 0.62f;    // where the slider meets the stanchion
    float tubeR = 0.024f, sliderR = 0.032f;
    bool upsideDown = false;
    const char* tubeMaterial = "Chrome";
    const char* sliderMaterial = "Cast";
    const char* clampMaterial = "Cast";
};
void buildFork(BikeBuilder& b, const std::string& prefix, const ForkStyle& s, const Vec3& axle);
// The frame's steering head: a tube along the steering axis between two heights.
void headTube(Mesh& m, const BikeBuilder& b, float y0, float y1, float r);
// Both sides of a trellis from the steering head's top and bottom (head0, head1) to the
// swing-arm plate (pivot): top rail through t1, t2 and lower rail through l1, l2, braced into
// triangles. Points are the right side's; the left mirrors them.
void trellis(Mesh& m, const Vec3& head0, const Vec3& head1, const Vec3& t1, const Vec3& t2, const Vec3& l1, const Vec3& l2, const Vec3& pivot,
             float r);
// Clip-on bars: a clamp round each fork tube at height y (legs `spread` apart), and a bar from
// it out to the shared frame's grip. Modelled in bike space at rest.
Mesh clipOns(const BikeBuilder& b, float y, float spread);
