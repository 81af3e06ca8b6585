// One generator per sound of the bank. Each takes the sound's own Rng and returns the
// unfinished buffer; the bank build normalises, trims and fades it.
#pragma once
#include "audio/synth.h"

// Pickups, boosts, race cues and the interface: bright, tonal, in D and C major.
Buffer sNitroOrb(Rng& rng);
Buffer sItemBox(Rng& rng);
Buffer sNitroFire(Rng& rng);
Buffer sBoostPad(Rng& rng);
Buffer sIceRing(Rng& rng);
Buffer sFireRing(Rng& rng);
Buffer sTrick(Rng& rng);
Buffer sLap(Rng& rng);
// Both countdown sounds: the short step beep and the long start beep with its chord.
Buffer sBeep(float freq, float seconds, Rng& rng);
Buffer sTick(Rng& rng);
Buffer sUiHover(Rng& rng);
Buffer sUiClick(Rng& rng);
Buffer sFinish(Rng& rng);
Buffer sWin(Rng& rng);

// Contact, crashes, poles, landing and the exhaust: thumps, bursts, struck metal, clicks.
Buffer sShoveSwing(Rng& rng);
Buffer sShoveHit(Rng& rng);
Buffer sTakedown(Rng& rng);
Buffer sCrash(Rng& rng);
Buffer sWhackSwing(Rng& rng);
Buffer sBonk(Rng& rng);
Buffer sPoleGrab(Rng& rng);
Buffer sPoleSnap(Rng& rng);
Buffer sBackfire(Rng& rng);
Buffer sLand(Rng& rng);

// The race items: splats and bubbles, heavy blasts, comic ducks, the decoy box.
Buffer sOil(Rng& rng);
Buffer sMegaSlick(Rng& rng);
Buffer sShockwave(Rng& rng);
Buffer sEmp(Rng& rng);
Buffer sGDuckLaunch(Rng& rng);
Buffer sGDuckHit(Rng& rng);
Buffer sDuckInflate(Rng& rng);
Buffer sDuckBoing(Rng& rng);
Buffer sDecoyDrop(Rng& rng);
