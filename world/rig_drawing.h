// The rig as the renderer draws it: the template's meshes go into the renderer's base set once
// at start-up; every frame each rig puts its skin palette and draw items into the frame
// (RigState::submit).
#pragma once
#include "race/rig/rig.h"

struct Gfx;

// Uploads every batch's geometry, with coarser copies for the riders' shadows, and keeps the
// mesh index; the CPU copies are released.
void uploadRigMeshes(RigTemplate& rig, Gfx& gfx);
// Whether a batch of this paint slot belongs to the bike of this letter.
bool paintSlotDrawn(const std::string& paintSlot, char bikeLetter);
