// How a change of the live settings (race.settings) takes effect: saved at once to the signed-in
// profile's file and the device file, and, for the settings screen and a sign-in, also handed
// to the renderer and the audio engine.
#pragma once
struct GraphicsSettings;
struct Settings;

// The settings' graphics block as the renderer takes it.
GraphicsSettings graphicsOf(const Settings& s);

// Writes race.settings to the profile settings file and the device settings file; nothing while
// no profile is signed in. A failed write is logged and the record stays as it is.
void saveLiveSettings();
// The graphics block to the renderer (which rebuilds its targets when the sample count, render
// scale or shadow map size changed), the three volumes to the audio engine, then the save.
void commitSettings();
