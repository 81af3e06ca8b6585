// Item boxes, the rivals' use of what they hold, and what each item does when fired. The
// hazards an item leaves behind live on in item_hazards.cpp.
#include "race/items.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/random.h"
#include "audio/audio_engine.h"
#include "race/race.h"
#include "race/track_query.h"

// Indexed by item number, so the order must match the kItem values below. Entry 0 stands for empty
// hands.
const char* const itemNames[kItemCount] = {
    "", "OIL SLICK", "SHOCKWAVE", "EMP", "GOLDEN DUCK", "DUCK BLOCK", "MEGA SLICK", "DECOY BOX",
};

// pickUp draws one of the 12 slots evenly, so an item's chance is its number of slots: the EMP (3)
// and the Golden Duck (4) have 1 in 12, the others 2 in 12. The length is repeated in pickUp's
// modulo and has to change with it.
const int32_t itemWeights[12] = {1, 1, 2, 2, 3, 4, 5, 5, 6, 6, 7, 7};

// A rider without a rig template gives the origin, and effects and distances are then taken from
// there.
Vec3 rootTranslation(const Rider& r) {
    const RigTemplate* t = r.rig.rig;
    return t ? r.rig.translations[t->rootPivot] : Vec3{};
}

float itemSoundGain(const Race& rc, const Vec3& p) {
    // Full volume up to 27 from the camera, 0.6 at 63, and the floor of 0.1 from 108 on, so a
    // distant item never falls silent.
    return clamp(1.3f - (rc.camera.eye - p).length() / 90, 0.1f, 1);
}

// The test for things lying on the road: riders in the air or on a loop pass them by. Compare
// standing(), which still counts those riders.
bool inPlay(const Rider& r) { return !r.crashed && !r.eliminated && !r.airborne && !r.onLoop; }

namespace {
enum : int32_t {
    // These numbers are also the indices of itemNames and the entries of itemWeights, so a new
    // item needs a change in all three.
    kItemOilSlick = 1,
    kItemShockwave = 2,
    kItemEmp = 3,
    kItemGoldenDuck = 4,
    kItemDuckBlock = 5,
    kItemMegaSlick = 6,
    kItemDecoyBox = 7,
};

bool standing(const Rider& r) { return !r.crashed && !r.eliminated; }

// Whether a rival holding this item sees someone in the place it is made for.
bool worthFiring(int32_t item, float ds, float dd) {
    float ad = std::fabs(dd);
    // A positive ds means the other rider is ahead. Dropped items want someone close behind, in or
    // near the same line. The windows for the shockwave, EMP and duck are narrower than the items'
    // real reach: the EMP is fired at 15 to 160 ahead but hits from 2 to 170.
    switch (item) {
        case kItemOilSlick: return ds > -35 && ds < -4 && ad < 3;
        case kItemShockwave: return std::fabs(ds) < 6 && ad < 5;
        case kItemEmp: return ds > 15 && ds < 160;
        case kItemGoldenDuck: return ds > 5 && ds < 150;
        case kItemDuckBlock:
        case kItemDecoyBox: return ds > -30 && ds < -3 && ad < 3;
        case kItemMegaSlick: return ds > -35 && ds < -4 && ad < 6;
        default: return false;
    }
}

void pickUp(Race& rc) {
    for (Rider* r : rc.riders) {
        if (r->eliminated || r->crashed || r->heldItem != 0 || r->airborne || r->onLoop) continue;
        for (ItemBox& box : track.itemBoxes) {
            if (box.respawn > 0) continue;
            // When two riders touch a box in the same step, the earlier one in the list gets it,
            // because the respawn time set below closes it to the next.
            if (!(std::fabs(trackDelta(r->s - box.race)) < 2.4f && std::fabs(r->d - box.lateral) < 1.9f)) continue;
            box.respawn = 9;
            r->heldItem = itemWeights[gameRng()() % 12u];
            // This delay keeps a rival, or the player's bike on autopilot, from firing the moment
            // it picks something up.
            r->aiItemTimer = randRange(0.6f, 2.5f);
            if (r->isPlayer) {
                rc.showScoreLine(std::string("Got ") + itemNames[r->heldItem], 0);
                if (rc.audio) rc.audio->playSound(kSoundItemBox, 1, 1, 0.02f);
            }
            // The rider's hands are now full; going on would let a second box overwrite the item.
            break;
        }
    }
}

void rivalsUseItems(Race& rc, float dt) {
    for (Rider* r : rc.riders) {
        if (r->isPlayer && !rc.autopilot) continue;
        // The timer runs only while the rider holds something and is on the ground, so a jump
        // postpones the decision.
        if (r->heldItem == 0 || r->crashed || r->eliminated || r->airborne) continue;
        r->aiItemTimer -= dt;
        if (r->aiItemTimer > 0) continue;
        // Restarted before looking around, so a rider who finds no target looks again only after
        // 0.4 to 1.2 s, not on every step.
        r->aiItemTimer = randRange(0.4f, 1.2f);
        bool fire = false;
        for (const Rider* o : rc.riders) {
            if (o == r || !standing(*o)) continue;
            if (worthFiring(r->heldItem, o->s - r->s, o->d - r->d)) {
                fire = true;
                break;
            }
        }
        if (fire) rc.useItem(r);
    }
}
}  // namespace

void Race::updateItems(float dt) {
    // The setting stops only new pickups. Items already held can still be fired, and hazards on
    // the road run their course. Since stepping comes after firing, a hazard dropped by a rival is
    // already aged by dt in this same update.
    if (setup.items) pickUp(*this);
    rivalsUseItems(*this, dt);
    stepSlicks(*this, dt);
    stepGoldenDucks(*this, dt);
    stepDuckBlocks(*this, dt);
    stepDecoys(*this, dt);
}

namespace {
void fireShockwave(Race& rc, Rider* user, const Vec3& at) {
    Vec3 centre = at + Vec3{0, 0.6f, 0};
    for (int i = 0; i < 110; ++i) {
        // The angle step is a full turn divided by 110, so the particles form one closed, even
        // ring. It must change together with the particle count.
        float a = static_cast<float>(i) * 0.057119865f;
        float up = randf();
        float grow = randf();
        rc.emitParticle(centre, {22 * std::cos(a), 0.2f + 1.3f * up, 22 * std::sin(a)}, 0.45f, 0.4f + 0.4f * grow,
                        {1.2f, 2.2f, 4}, 0, 1.5f, 3.5f, true, 0.9f);
    }
    if (rc.audio) rc.audio->playSound(kSoundShockwave, itemSoundGain(rc, at), 1, 0.04f);
    if ((rc.camera.eye - at).length() < 60) rc.cameraShake = std::max(rc.cameraShake, 0.6f);

    int n = 0;
    for (Rider* o : rc.riders) {
        if (o == user || !standing(*o) || o->immunity > 0 || o->onLoop) continue;
        float ds = o->s - user->s;
        float dd = o->d - user->d;
        if (!(std::fabs(ds) < 9 && std::fabs(dd) < 7)) continue;
        // Riders are thrown away from the user's side, and one whose crash is refused counts
        // neither as a hit nor as a takedown.
        if (!rc.crash(o, dd >= 0 ? 1.0f : -1.0f)) continue;
        n += 1;
        user->takedowns += 1;
        if (o->isPlayer) {
            rc.announce("Blasted", user->name + "'s shockwave", 1);
            rc.flashColor = {0.4f, 0.7f, 1};
            rc.flash = 0.4f;
        } else {
            rc.pushFeed(user->isPlayer ? "Your shockwave hit " : user->name + " blasted ", o->name, "");
        }
        if (user->isPlayer) rc.markRevenge(o);
    }
    // A rival's shockwave ends here; the summary, slow motion and rumble are for the player who
    // fired it.
    if (!user->isPlayer) return;
    if (n > 0) {
        rc.announce("Shockwave", std::to_string(n) + (n == 1 ? " rider down" : " riders down"), 0);
        rc.popup(n > 1 ? "A multi-takedown shockwave!" : "Shockwave! Nobody's safe!", 0.9f);
        if (rc.settings.slowmo) {
            rc.slowMoTimer = 1.2f;
            rc.dramaTimer = 1.2f;
        }
    } else {
        rc.showScoreLine("Shockwave", 0);
    }
    rc.rumble(0.8f, 0.5f);
}

void fireEmp(Race& rc, Rider* user, const Vec3& at) {
    if (rc.audio) rc.audio->playSound(kSoundEmp, itemSoundGain(rc, at), 1, 0.04f);
    int n = 0;
    for (Rider* o : rc.riders) {
        if (o == user || !standing(*o)) continue;
        float ds = o->s - user->s;
        // Only riders ahead are hit. Unlike the shockwave, the EMP spares neither immune riders
        // nor those on a loop.
        if (!(ds >= 2 && ds <= 170)) continue;
        // Set, not added: a second EMP puts the time back to 3.5 instead of stacking.
        o->nitroOffTimer = 3.5f;
        n += 1;
        Vec3 base = rootTranslation(*o);
        for (int i = 0; i < 24; ++i) {
            float px = randRange(-0.6f, 0.6f);
            float py = randRange(0.4f, 1.6f);
            float pz = randRange(-0.6f, 0.6f);
            float vx = randRange(-3, 3);
            float vy = randRange(0, 3);
            float vz = randRange(-3, 3);
            float life = randRange(0.2f, 0.5f);
            float size = randRange(0.15f, 0.3f);
            rc.emitParticle(base + Vec3{px, py, pz}, {vx, vy, vz}, life, size, {1, 2.5f, 5}, 0, 0, 1, true, 1);
        }
        if (o->isPlayer) {
            rc.announce("EMP!", user->name + " fried your nitro", 1);
            rc.flashColor = {0.3f, 0.6f, 1};
            rc.flash = 0.35f;
            rc.rumble(0.3f, 0.7f);
        }
    }
    if (user->isPlayer) {
        rc.announce("EMP", n > 0 ? std::to_string(n) + " riders ahead slowed" : "Nobody in range", 0);
        if (n > 0) rc.popup("EMP! The leaders are crawling!", 0.5f);
    } else if (n > 0) {
        rc.pushFeed("", user->name, " fired an EMP");
    }
}

// The nearest rider ahead within 160 m, else the nearest within 40 m either way.
Rider* duckTarget(Race& rc, const Rider* user) {
    Rider* best = nullptr;
    float bestKey = 0;
    for (Rider* o : rc.riders) {
        if (o == user || !standing(*o)) continue;
        float ds = o->s - user->s;
        float key;
        // Riders ahead get keys below 160 and the fallback starts at 200, so someone 150 ahead
        // beats someone 3 behind (203). On equal keys the earlier rider in the list stays. If
        // nobody fits, the result is null.
        if (ds > 2 && ds < 160)
            key = ds;
        else if (std::fabs(ds) < 40)
            key = std::fabs(ds) + 200;
        else
            continue;
        if (!best || key < bestKey) {
            best = o;
            bestKey = key;
        }
    }
    return best;
}

void fireGoldenDuck(Race& rc, Rider* user, const Vec3& at) {
    Rider* target = duckTarget(rc, user);
    // Track heading plus the bike's own yaw gives the direction it really points, with forward
    // along (-sin, -cos). The duck leaves 8 faster than the bike, so it pulls ahead of its user.
    float theta = trackAt(raceToCentre(user->s)).heading + user->yaw;
    float v = user->speed + 8;
    // The target may be null; stepGoldenDucks then simply lets the duck climb away.
    rc.ducks.push_back(
        GoldenDuck{at + Vec3{0, 1.6f, 0}, {-std::sin(theta) * v, 7, -std::cos(theta) * v}, user, target, 0});
    if (rc.audio) rc.audio->playSound(kSoundGduckLaunch, itemSoundGain(rc, at), 1, 0.04f);
    if (user->isPlayer)
        rc.showScoreLine(target ? "Golden Duck locked on " + target->name : std::string("Golden Duck away!"), 0);
    else if (target && target->isPlayer)
        rc.announce("Incoming!", user->name + " launched a Golden Duck", 1);
}

void dropDecoy(Race& rc, Rider* user, const Vec3& at) {
    float s = user->s - 5;
    // A user who is bypassing the loop gets weight 0, whatever loopCommit holds, so the box is
    // placed for the bypass.
    float w = user->bypassingLoop ? 0.0f : user->loopCommit;
    GroundPoint g = trackPointRace(s, loopLateral(s, user->d, w));
    // Worked out once, because the box never moves. The contact test uses s and d; this position
    // serves the blast, its sound and the camera shake.
    Vec3 pos{g.x, jumpHeight(s) + 1, g.z};
    rc.decoys.push_back(DecoyBox{s, user->d, 40, 0, user, pos});
    if (rc.audio) rc.audio->playSound(kSoundDecoyDrop, itemSoundGain(rc, at), 1, 0.04f);
    if (user->isPlayer) rc.showScoreLine("Decoy dropped. Hehe.", 0);
}
}  // namespace

void Race::useItem(Rider* user) {
    if (!user || user->heldItem == 0 || user->crashed || user->eliminated) return;
    int32_t item = user->heldItem;
    // Emptied before the effect runs, so the item is spent even if it hits nobody.
    user->heldItem = 0;
    Vec3 at = rootTranslation(*user);
    float g = itemSoundGain(*this, at);
    switch (item) {
        case kItemOilSlick:
            slicks.push_back(Slick{user->s - 3.5f, user->d, 22, 0, user, 1});
            if (audio) audio->playSound(kSoundOil, g, 1, 0.04f);
            if (user->isPlayer) showScoreLine("Oil slick dropped", 0);
            break;
        case kItemShockwave: fireShockwave(*this, user, at); break;
        case kItemEmp: fireEmp(*this, user, at); break;
        case kItemGoldenDuck: fireGoldenDuck(*this, user, at); break;
        case kItemDuckBlock:
            // The block goes down 7 behind the user, well outside its contact length of 2, and is
            // kept within 7 of the centre line.
            duckBlocks.push_back(DuckBlock{user->s - 7, clamp(user->d, -7, 7), 18, 0, 0, user});
            if (audio) audio->playSound(kSoundDuckInflate, g, 1, 0.04f);
            if (user->isPlayer) showScoreLine("Duck block inflated", 0);
            break;
        case kItemMegaSlick:
            // Three patches 3.6 apart, each reaching 2.61 to either side, overlap into one band.
            // From d = 0 it covers about -6.2 to 6.2. Near an edge the clamp pushes them together:
            // d = 7 gives 3.4, 7 and 7.5.
            for (float o : {-3.6f, 0.0f, 3.6f})
                slicks.push_back(Slick{user->s - 4, clamp(user->d + o, -7.5f, 7.5f), 24, 0, user, 1.45f});
            if (audio) audio->playSound(kSoundMegaSlick, g, 1, 0.04f);
            if (user->isPlayer) showScoreLine("Mega slick! Wall to wall", 0);
            break;
        case kItemDecoyBox: dropDecoy(*this, user, at); break;
        default: break;
    }
}
