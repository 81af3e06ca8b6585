// What the dropped items do on the road while they last: oil slicks, golden ducks in flight,
// inflated duck blocks and decoy boxes. Each list is stepped, then its spent entries leave.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/random.h"
#include "audio/audio_engine.h"
#include "race/items.h"
#include "race/race.h"

namespace {
// Contacts only mark an entry as spent, by life or age, while a step function is still looping
// over its list by reference. Erasing waits until that loop has ended, since erasing inside it
// would invalidate the iteration. The survivors keep their order.
template <typename T, typename Spent>
void removeSpent(std::vector<T>& list, Spent spent) {
    list.erase(std::remove_if(list.begin(), list.end(), spent), list.end());
}

// Zero counts as the positive side, so the result is never 0 and a rider dead centre still gets a
// direction.
float sideOf(float dd) { return dd >= 0 ? 1.0f : -1.0f; }

// A hazard's owner gets the takedown, unless the victim rode into its own hazard.
void creditOwner(Rider* owner, const Rider* victim) {
    if (owner && owner != victim) owner->takedowns += 1;
}

bool ownedByPlayer(const Rider* owner) { return owner && owner->isPlayer; }

// The wobble timer is set before anything is decided, and stepSlicks skips a rider while it is
// above zero. Without it, one crossing would roll for a crash on every step spent on the oil.
void slickContact(Race& rc, Slick& sl, Rider* r) {
    r->wobbleTimer = 1.4f;
    bool keeps = r->speed <= 40;
    // At 40 or less the rider stays up and no random number is drawn. Above that the roll decides:
    // 0.4 keeps the player upright but brings a rival down.
    if (!keeps) keeps = randf() >= (r->isPlayer ? 0.35f : 0.5f);
    if (keeps) {
        r->speed *= 0.78f;
        if (r->isPlayer) {
            rc.showScoreLine("Oil! Hold it steady", 0);
            rc.rumble(0.4f, 0.2f);
        }
        return;
    }
    float side = randf() < 0.5f ? -1.0f : 1.0f;
    // crash() can refuse. Then nobody is credited and nothing is announced, though the wobble
    // stays.
    if (!rc.crash(r, side)) return;
    Rider* owner = sl.owner;
    creditOwner(owner, r);
    if (r->isPlayer) {
        rc.announce("Oil!", "You slid on " + (owner ? owner->name : std::string("someone")) + "'s slick", 1);
    } else {
        std::string whose = !owner ? "the" : owner->isPlayer ? "your" : owner->name + "'s";
        rc.pushFeed("", r->name, " slid on " + whose + " oil");
    }
    if (ownedByPlayer(owner)) {
        rc.markRevenge(r);
        rc.popup(r->name + " hits the oil and goes down!", 0.6f);
    }
}

void duckHit(Race& rc, GoldenDuck& duck) {
    Rider* target = duck.target;
    Rider* owner = duck.owner;
    // This is past the age limit of 5 in stepGoldenDucks, so the duck leaves the list at the end
    // of the same step, even if the crash below is refused.
    duck.age = 99;
    // The sign tells which side of the owner the target is on. Without an owner the difference is
    // 0, which gives 1.
    float side = sideOf(target->d - (owner ? owner->d : target->d));
    for (int i = 0; i < 60; ++i) {
        // Each draw gets its own statement because C++ leaves the evaluation order of function
        // arguments open. Drawn inside the call, the same random sequence could give different
        // particles.
        float vx = randf();
        float vy = randf();
        float vz = randf();
        float life = randf();
        float size = randf();
        rc.emitParticle(duck.pos, {18 * vx - 9, 15 * vy - 3, 18 * vz - 9}, 0.5f + 0.6f * life, 0.3f + 0.3f * size,
                        {3.5f, 2.4f, 0.4f}, 6, 0, 1.5f, true, 1);
    }
    if (rc.audio) rc.audio->playSound(kSoundGduckHit, itemSoundGain(rc, duck.pos), 1, 0.04f);
    if (!rc.crash(target, side)) return;
    // The vertical speeds are set, not added, so the launch is the same however fast the target
    // was going. This must follow a successful crash(), or a rider still up would get wreck
    // motion.
    target->wreckVel.y = 17;
    target->bodyVel.y = 19;
    target->wreckSpin *= 2.5f;
    target->squashClock = 0;
    std::string ownerName = owner ? owner->name : std::string();
    // No check for a self-hit is needed: duckTarget never picks the rider who fired.
    if (owner) owner->takedowns += 1;
    if (target->isPlayer) {
        rc.announce("Into orbit", ownerName + "'s Golden Duck", 1);
        rc.flashColor = {1, 0.8f, 0.2f};
        rc.flash = 0.4f;
    } else if (ownedByPlayer(owner)) {
        rc.announce("GOLDEN QUACK!", target->name + " has left the atmosphere", 0);
        rc.popup(target->name + " is in low orbit!", 1);
        rc.markRevenge(target);
        if (rc.settings.slowmo) {
            rc.slowMoTimer = 0.8f;
            rc.dramaTimer = 0.8f;
        }
        rc.rumble(0.5f, 0.5f);
    } else {
        rc.pushFeed(ownerName + " golden-ducked ", target->name, "");
    }
}

// A rider at speed through a duck block goes down; a slow or immune one is bounced back.
void duckBlockContact(Race& rc, DuckBlock& b, Rider* r, float m, float dd) {
    b.squash = 1;
    if (rc.audio) rc.audio->playSound(kSoundDuckBoing, itemSoundGain(rc, rootTranslation(*r)), 1, 0.1f);
    // Speed and immunity only choose between crash and bounce. If crash() refuses here, the rider
    // is not bounced either.
    if (r->speed > 26 && r->immunity <= 0) {
        if (!rc.crash(r, sideOf(dd))) return;
        r->wreckVel.y += 5;
        // The wreck is thrown back at 40% of its horizontal speed: 30 along x becomes -12.
        r->wreckVel.x *= -0.4f;
        r->wreckVel.z *= -0.4f;
        Rider* owner = b.owner;
        creditOwner(owner, r);
        if (r->isPlayer)
            rc.announce("Duck'd", "You hit " + (owner ? owner->name + "'s" : std::string("a")) + " duck block", 1);
        if (ownedByPlayer(owner)) {
            rc.pushFeed(r->name, " bounced off your duck", "");
            rc.popup(r->name + " meets the giant duck!", 0.7f);
            rc.markRevenge(r);
        } else {
            rc.pushFeed(r->name, " bounced off a duck", "");
        }
        return;
    }
    r->speed *= 0.35f;
    // Subtracting m cancels the offset from the block. With m = 1, s drops by 3.1 and the rider
    // ends 2.1 short of it. That and the 2.4 sideways lie just outside the contact limits of 2 and
    // 2.3, so the rider is clear at once.
    r->s -= m + 2.1f;
    r->d = b.d + 2.4f * sideOf(dd);
    if (r->isPlayer) {
        rc.showScoreLine("Boing!", 0);
        rc.rumble(0.4f, 0.3f);
    }
}

void decoyBoom(Race& rc, DecoyBox& box, Rider* r) {
    // The box is spent whoever touches it. An immune rider still sets off the blast and only
    // escapes the crash below.
    box.life = 0;
    for (int i = 0; i < 90; ++i) {
        float vx = randf();
        float vy = randf();
        float vz = randf();
        float life = randf();
        float size = randf();
        rc.emitParticle(box.pos, {20 * vx - 10, 1 + 8 * vy, 20 * vz - 10}, 0.4f + 0.5f * life, 0.4f + 0.5f * size,
                        {4, 1.2f, 3.4f}, 4, 1, 2, true, 0.9f);
    }
    if (rc.audio) rc.audio->playSound(kSoundDecoyBoom, itemSoundGain(rc, box.pos), 1, 0.04f);
    // Taking the maximum keeps a stronger shake already under way from being cut down to 0.4.
    if ((rc.camera.eye - box.pos).length() < 40) rc.cameraShake = std::max(rc.cameraShake, 0.4f);
    if (r->immunity > 0) return;
    float side = randf() >= 0.5f ? 1.0f : -1.0f;
    if (!rc.crash(r, side)) return;
    r->wreckVel.y += 6;
    Rider* owner = box.owner;
    creditOwner(owner, r);
    if (r->isPlayer)
        rc.announce("PSYCH!", "That box was " + (owner ? owner->name + "'s" : std::string("a")) + " decoy", 1);
    if (ownedByPlayer(owner)) {
        rc.announce("PSYCH!", r->name + " fell for the decoy", 0);
        rc.popup(r->name + " wanted an item. Got a surprise!", 0.8f);
        rc.markRevenge(r);
    } else {
        rc.pushFeed(r->name, " fell for a decoy", "");
    }
}
}  // namespace

void stepSlicks(Race& rc, float dt) {
    for (Slick& sl : rc.slicks) {
        sl.life -= dt;
        sl.age += dt;
        for (Rider* r : rc.riders) {
            if (!inPlay(*r) || r->immunity > 0 || r->wobbleTimer > 0) continue;
            // The owner has 2 seconds to get clear of a fresh slick; after that it is as slippery
            // for them as for others.
            if (r == sl.owner && sl.age < 2) continue;
            // The patch grows with its size: 1 reaches 2.2 along and 1.8 across, while 1.45
            // reaches 3.19 and 2.61.
            if (!(std::fabs(trackDelta(r->s - sl.s)) < 2.2f * sl.size && std::fabs(r->d - sl.d) < 1.8f * sl.size))
                continue;
            slickContact(rc, sl, r);
        }
    }
    removeSpent(rc.slicks, [](const Slick& sl) { return sl.life <= 0; });
}

void stepGoldenDucks(Race& rc, float dt) {
    for (GoldenDuck& duck : rc.ducks) {
        duck.age += dt;
        // A lost target is never replaced. The duck then aims 40 above its own position and climbs
        // until it is too old.
        if (duck.target && !(!duck.target->crashed && !duck.target->eliminated)) duck.target = nullptr;
        Vec3 aim = duck.target ? rootTranslation(*duck.target) + Vec3{0, 1.3f, 0} : duck.pos + Vec3{0, 40, 0};
        Vec3 to = aim - duck.pos;
        float dist = to.length();
        Vec3 dir = dist > 1e-12f ? to * (1 / dist) : Vec3{};
        // For the first 0.35 s the duck keeps its launch speed and turns gently. Then it homes
        // hard and keeps accelerating: at age 1 it wants a speed of 83.
        float desired = duck.age >= 0.35f ? 25 * duck.age + 58 : duck.vel.length();
        float rate = duck.age >= 0.35f ? 7.0f : 1.5f;
        // The cap at 1 stops a long step from overshooting the wanted velocity; at rate 7 it
        // applies from dt = 1/7 s.
        duck.vel = duck.vel + (dir * desired - duck.vel) * std::min(rate * dt, 1.0f);
        duck.pos = duck.pos + duck.vel * dt;
        if (randf() < 0.8f) {
            float vx = randf();
            float vy = randf();
            float vz = randf();
            rc.emitParticle(duck.pos, {2 * vx - 1, 2 * vy - 1, 2 * vz - 1}, 0.5f, 0.35f, {3, 2.2f, 0.5f}, 0, -0.5f, 2,
                            true, 1);
        }
        if (duck.target && (aim - duck.pos).length() <= 1.5f) duckHit(rc, duck);
    }
    removeSpent(rc.ducks, [](const GoldenDuck& duck) { return duck.age > 5; });
}

void stepDuckBlocks(Race& rc, float dt) {
    for (DuckBlock& b : rc.duckBlocks) {
        b.life -= dt;
        b.age += dt;
        // Exponential decay gives the same result whatever the step length: a full squash of 1 is
        // down to about 0.08 after a second.
        b.squash *= std::exp(-2.5f * dt);
        for (Rider* r : rc.riders) {
            if (!inPlay(*r)) continue;
            if (r == b.owner && b.age < 1.5f) continue;
            float m = trackDelta(r->s - b.s);
            float dd = r->d - b.d;
            // There is no break here, unlike in stepDecoys: a block outlives its hits and can stop
            // several riders in one step.
            if (std::fabs(m) < 2 && std::fabs(dd) < 2.3f) duckBlockContact(rc, b, r, m, dd);
        }
    }
    removeSpent(rc.duckBlocks, [](const DuckBlock& b) { return b.life <= 0; });
}

void stepDecoys(Race& rc, float dt) {
    for (DecoyBox& box : rc.decoys) {
        box.life -= dt;
        box.age += dt;
        for (Rider* r : rc.riders) {
            if (!inPlay(*r)) continue;
            if (r == box.owner && box.age < 2) continue;
            if (std::fabs(trackDelta(r->s - box.s)) < 2.3f && std::fabs(r->d - box.d) < 1.9f) {
                decoyBoom(rc, box, r);
                // The first rider in list order uses up the box. Going on would let a second rider
                // in range set it off again in the same step.
                break;
            }
        }
    }
    removeSpent(rc.decoys, [](const DecoyBox& box) { return box.life <= 0; });
}
