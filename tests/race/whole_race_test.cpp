// Whole races, headless: the countdown, laps, the finish, the standings and the rules of
// each mode, stepped at 1/30 s with the throttle held.
#include <gtest/gtest.h>

#include "race_harness.h"
#include "race/race_tables.h"

using harness::Harness;
using harness::kStep;

namespace {
// Only these three fields are set; the rest, items among them, keep the defaults of RaceSetup.
RaceSetup setupFor(int mode, int laps = 1, int rivals = 7) {
    RaceSetup s;
    s.mode = mode;
    s.laps = laps;
    s.rivals = rivals;
    return s;
}

// Rivals well slower than the player that never shove: the player's winning path.
void tameRivals() {
    // Works on the riders of the current race, so it has to come after h.start, which fills the
    // list.
    for (Rider* r : race.riders) {
        if (r->isPlayer) continue;
        r->aiPace = 45;
        r->aiAggression = 0;
    }
}
}  // namespace

TEST(RaceCountdown, TitlesAndSoundsAtWholeSecondsOfRealTimeWhateverTheTimeScale) {
    // Each mode runs twice, the odd run in slow motion: run 5 is mode 2 slowed down.
    for (int run = 0; run < 2 * kModeCount; ++run) {
        int mode = run / 2;
        bool slowMotion = run % 2 == 1;
        SCOPED_TRACE(testing::Message() << modeNames[mode] << (slowMotion ? ", slow motion" : ""));
        Harness h;
        h.start(setupFor(mode));
        ASSERT_EQ(race.phase, kPhaseCountdown);
        while (race.phase == kPhaseCountdown) {
            if (slowMotion) race.slowMoTimer = 10;  // held at 0.3 for the whole countdown
            h.step();
        }
        // Proves that slow motion was really in force; without it the timings below would say
        // nothing about the time scale.
        if (slowMotion) {
            EXPECT_LT(race.timeScale, 0.35f);
        }
        const char* titles[4] = {"3", "2", "1", "Go!"};
        ASSERT_EQ(h.banners.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(h.banners[i].title, titles[i]);
            EXPECT_EQ(h.banners[i].text, "");
            // A title can only appear on a frame, so it may be up to one step away from its whole
            // second.
            EXPECT_NEAR(h.banners[i].now, static_cast<float>(i), kStep + 1e-3f) << titles[i];
        }
        ASSERT_EQ(h.sounds.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(h.sounds[i].id, i < 3 ? kSoundCountdownBeep : kSoundGo);
            EXPECT_NEAR(h.sounds[i].now, static_cast<float>(i), kStep + 1e-3f);
        }
        // The frame that says "Go!" already races.
        EXPECT_EQ(race.phase, kPhaseRacing);
        EXPECT_GT(race.raceClock, 0);
    }
}

TEST(RaceGrid, SevenRivalsPutThePlayerFourthInTheSecondRow) {
    Harness h;
    h.start(setupFor(kModeRace));
    const char* order[8] = {"VEX", "RAZOR", "MOKO", "YOU", "JUNO", "KRAIT", "DIESEL", "NOVA"};
    ASSERT_EQ(race.riders.size(), 8u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(race.riders[i]->name, order[i]);
    // The player has index 3 on the grid, the second place of the second pair. Alone, the player
    // takes the first place instead: 8 m further forward and on the other side.
    EXPECT_EQ(race.player->s, -15);
    EXPECT_EQ(race.player->d, 3.2f);
    h.start(setupFor(kModeRace, 1, 0));
    ASSERT_EQ(race.riders.size(), 1u);
    EXPECT_EQ(race.player->s, -7);
    EXPECT_EQ(race.player->d, -3.2f);
}

TEST(RaceGrid, TimeAttackRunsAloneWithoutItemsButLeavesTheCallersItems) {
    Harness h;
    RaceSetup s = setupFor(kModeTimeAttack, 3, 7);
    s.items = true;
    gameRng().seed(kGameRngSeed);
    h.start(s);
    EXPECT_EQ(race.riders.size(), 1u);
    EXPECT_FALSE(race.setup.items);
    EXPECT_EQ(race.setup.rivals, 0);
    // Calls startRace directly, so that the caller's own struct can be looked at afterwards. The
    // rivals are set to 0 in that struct too, while the items are switched off only in race.setup.
    RaceSetup caller = setupFor(kModeTimeAttack, 3, 7);
    startRace(caller, -1);
    EXPECT_EQ(caller.rivals, 0);
    EXPECT_TRUE(caller.items);
}

TEST(RaceLaps, ThreeLapsShowLapTimeThenFinalLapAndTheWinEndsTheRace) {
    Harness h;
    RaceSetup s = setupFor(kModeRace, 3);
    s.items = false;  // an item's banner after the line would hide the finish's own (none)
    h.start(s);
    tameRivals();
    // 30 steps make one second, so this allows 400 s for the three laps.
    h.runToEnd(30 * 400);
    ASSERT_TRUE(race.raceOver);
    const Harness::Banner* lap2 = h.findBanner("Lap 2");
    const Harness::Banner* lap3 = h.findBanner("Lap 3");
    ASSERT_TRUE(lap2 && lap3);
    // rfind from position 0 can only match at the very start, which makes this a test for a
    // prefix.
    EXPECT_EQ(lap2->text.rfind("Lap time ", 0), 0u) << lap2->text;
    EXPECT_EQ(lap3->text, "Final lap");
    EXPECT_EQ(h.findBanner("Lap 4"), nullptr);
    // Three laps give two lap sounds: the third crossing ends the race and plays the win sound
    // instead.
    EXPECT_EQ(h.countSound(kSoundLap), 2);
    EXPECT_EQ(race.lapsDone, 3);
    // The player rides fastest: a victory, no finish banner, the win sound, the long end.
    std::vector<Rider*> order = race.standings();
    EXPECT_EQ(order[0], race.player);
    EXPECT_GT(race.player->finishTime, 0);
    EXPECT_EQ(h.countSound(kSoundWin), 1);
    EXPECT_EQ(h.countSound(kSoundFinish), 0);
    EXPECT_EQ(h.findBanner("Finish"), nullptr);
    EXPECT_EQ(race.bannerTitle, "");
    EXPECT_GE(race.winTime, 5.3f);
    // The fastest of three laps takes about a third of the race time or less, so a best lap that
    // had taken in more than one lap would fail here.
    EXPECT_LT(race.bestLap, race.player->finishTime / 2);
    // Nobody else gets a finish time once the race is over, whatever they ride.
    for (size_t i = 1; i < order.size(); ++i) EXPECT_EQ(order[i]->finishTime, 0);
    // Starts at 2 to leave the player in first place out of it: the rivals without a finish time
    // are ranked by distance alone.
    for (size_t i = 2; i < order.size(); ++i) EXPECT_GE(order[i - 1]->s, order[i]->s);
}

TEST(RaceLaps, TimeAttackFinishesAloneWithTheRaceTimeAndRecordsTheLap) {
    Harness h;
    h.start(setupFor(kModeTimeAttack, 1));
    h.runToEnd(30 * 200);
    const Harness::Banner* fin = h.findBanner("Finish");
    ASSERT_NE(fin, nullptr);
    // The cast cuts off and does not round: 83.456 s becomes 8345 hundredths and is shown as
    // "1:23.45".
    int hundredths = static_cast<int>(race.player->finishTime * 100);
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d.%02d", hundredths / 6000, (hundredths / 100) % 60, hundredths % 100);
    EXPECT_EQ(fin->text, text);
    EXPECT_EQ(h.countSound(kSoundFinish), 1);
    EXPECT_EQ(h.countSound(kSoundWin), 0);
    EXPECT_EQ(h.countSound(kSoundLap), 0);  // one lap: no lap banner
    // winTime stays at -1 when the race ends without a victory, even though the player is the only
    // rider.
    EXPECT_EQ(race.winTime, -1);
    EXPECT_GT(race.settings.lap[0], 0);
    // The single lap is also the best lap, and settingsDirty has to be raised along with the new
    // record.
    EXPECT_EQ(race.settings.lap[0], race.bestLap);
    EXPECT_TRUE(race.settingsDirty);
}

TEST(RaceElimination, LastPlaceGoesEveryThirtySecondsAfterFiveTicks) {
    Harness h;
    h.start(setupFor(kModeElimination, 3));
    // With the rivals slowed down, it is one of them and not the player who is last each time the
    // timer runs out.
    tameRivals();
    h.toGo();
    int frames = 0;
    while (race.eliminatedCount == 0 && frames++ < 30 * 40) h.step();
    ASSERT_EQ(race.eliminatedCount, 1);
    EXPECT_NEAR(race.raceClock, 30, 2 * kStep);
    EXPECT_EQ(h.countSound(kSoundTick), 5);
    std::vector<float> ticks;
    for (const harness::HeardSound& s : h.sounds)
        if (s.id == kSoundTick) ticks.push_back(s.raceClock);
    ASSERT_EQ(ticks.size(), 5u);
    // The ticks come at 25, 26, 27, 28 and 29 s, one for each of the last five seconds before a
    // rider goes.
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(ticks[i], 25.0f + static_cast<float>(i), 2 * kStep);
    EXPECT_EQ(race.feed.front().suffix, " is out (last place)");
    // The timer has to be back near 30 in the very step that puts the rider out, or the next round
    // would start late.
    EXPECT_EQ(race.eliminationTimer > 29.9f, true);
    // Every 30 s one more goes, the player outlasting them all.
    h.runToEnd(30 * 300);
    ASSERT_TRUE(race.raceOver);
    EXPECT_EQ(race.eliminatedCount, 7);
    // Seven rivals go, each after five ticks, which makes 35.
    EXPECT_EQ(h.countSound(kSoundTick), 35);
    std::vector<Rider*> out;
    for (Rider* r : race.riders)
        if (r->eliminated) out.push_back(r);
    // The riders are listed in grid order, so they are sorted by the time they went out before the
    // loop compares them with 30, 60, 90 s and so on. The tolerance there grows with each round,
    // as small errors at each restart of the timer add up: the third may be 0.09 s off.
    std::sort(out.begin(), out.end(), [](Rider* a, Rider* b) { return a->eliminatedAt < b->eliminatedAt; });
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_NEAR(out[i]->eliminatedAt, 30.0f * static_cast<float>(i + 1), 0.03f * static_cast<float>(i + 1))
            << out[i]->name;
    EXPECT_EQ(race.standings()[0], race.player);
    EXPECT_EQ(race.standings().back(), out.front());  // first out ranks last
    // The last one standing wins: the victory clears the banner title in the same step.
    EXPECT_EQ(race.bannerTitle, "");
    EXPECT_EQ(race.bannerText, "Nobody left to beat");
    EXPECT_EQ(race.popupText, "And then there was one. You win!");
    // The seventh and last rival goes after 7 x 30 = 210 s, and that moment is the player's finish
    // time.
    EXPECT_NEAR(race.player->finishTime, 210, 0.2f);
    // No lap is timed in Elimination, but the lap count follows the player.
    EXPECT_EQ(h.countSound(kSoundLap), 0);
    EXPECT_GE(race.lapsDone, 3);
    EXPECT_EQ(h.countSound(kSoundWin), 1);
}

TEST(RaceStuntArena, TwoMinutesThenTimeWithTheScore) {
    Harness h;
    // Seven rivals are asked for, yet the mode starts the player alone.
    h.start(setupFor(kModeStuntArena, 3, 7));
    EXPECT_EQ(race.riders.size(), 1u);
    h.toGo();
    // A starting score that riding is unlikely to give by itself, so the check below shows that
    // points are added to it and that it is not reset.
    race.player->score = 1234;
    h.runToEnd(30 * 200);
    const Harness::Banner* time = h.findBanner("Time!");
    ASSERT_NE(time, nullptr);
    int32_t score = race.player->score;  // the 1234 and whatever the loops and jumps paid
    EXPECT_GT(score, 1234);
    EXPECT_EQ(time->text, std::to_string(score) + " points");
    EXPECT_NEAR(race.player->finishTime, 120, 2 * kStep);
    EXPECT_EQ(race.stuntTimer, 0);
    // The banner, the rider and the stored record all have to show the same score.
    EXPECT_EQ(race.settings.stunt[0], score);
    EXPECT_TRUE(race.settingsDirty);
    EXPECT_EQ(h.countSound(kSoundWin), 0);  // a stunt run is never a victory
    EXPECT_EQ(h.countSound(kSoundLap), 0);
}

TEST(RaceLastRiderStanding, ThreeCrashesCostThreeLivesAndTheThirdRespawnEliminates) {
    Harness h;
    h.start(setupFor(kModeLastRiderStanding, 5));
    h.toGo();
    // Two seconds of riding, so that the first crash happens at speed.
    for (int i = 0; i < 60; ++i) h.step();
    Rider& p = *race.player;
    const char* texts[2] = {"2 lives left", "1 life left"};
    for (int crash = 0; crash < 3; ++crash) {
        // After a respawn the rider is immune for a while and crash would refuse; waiting here
        // lets the next round count.
        SCOPED_TRACE(crash);
        while (p.immunity > 0) h.step();
        float s = p.s;
        float speed = p.speed;
        ASSERT_TRUE(race.crash(&p, 1));
        // The rider starts with three lives, so 2, 1 and 0 are left after the three crashes.
        EXPECT_EQ(p.lives, 2 - crash);
        if (crash < 2) {
            EXPECT_EQ(race.bannerTitle, "Crashed");
            EXPECT_EQ(race.bannerText, texts[crash]);
            EXPECT_EQ(race.bannerKind, 1);
        } else {
            EXPECT_EQ(race.bannerTitle, "Nice dismount!");  // no lives left: no count shown
        }
        EXPECT_TRUE(p.crashed);
        EXPECT_TRUE(p.rig.ragdoll);
        EXPECT_TRUE(race.crashCamera);
        // Down: a second crash is refused and changes nothing.
        h.drain();
        // The first crash's own sounds are collected before this count, so any rise after the
        // second drain could only come from the refused crash.
        size_t heard = h.sounds.size();
        EXPECT_FALSE(race.crash(&p, -1));
        h.drain();
        EXPECT_EQ(h.sounds.size(), heard);
        EXPECT_EQ(p.lives, 2 - crash);
        // The tumble, then the respawn after 1.03 s.
        float respawnSpeed = p.respawnSpeed;
        // A crash at 40 m/s gives 28.4 m/s for the respawn. Below about 32 m/s the lower limit of
        // 23 applies, above about 70 m/s the upper limit of 50.
        EXPECT_EQ(respawnSpeed, clamp(0.71f * speed, 23, 50));
        int frames = 0;
        while (p.crashed && !p.eliminated && frames++ < 200) h.step();
        if (crash < 2) {
            EXPECT_NEAR(static_cast<float>(frames) * kStep, 1.03f, 0.2f);  // slowed a little by the slow motion
            EXPECT_FALSE(p.crashed);
            EXPECT_FALSE(race.crashCamera);
            EXPECT_GT(p.immunity, 3.0f);
            // The respawn puts the rider 0.78 s worth of the respawn speed further on; the 1 m
            // taken off is slack.
            EXPECT_GT(p.s, s + 0.78f * respawnSpeed - 1);
            EXPECT_FALSE(race.crash(&p, 1));  // immune
            EXPECT_EQ(p.lives, 2 - crash);
        }
    }
    EXPECT_TRUE(p.eliminated);
    // The race ends for the player on going out, though rivals may still be riding.
    EXPECT_EQ(race.phase, kPhaseFinished);
    EXPECT_EQ(race.bannerTitle, "Eliminated");
    EXPECT_EQ(race.bannerText, "out of lives");
    EXPECT_EQ(race.standings().back(), race.player);
}

TEST(RaceCrash, RefusesARiderDownOrImmuneAndEverythingGoesThroughIt) {
    Harness h;
    h.start(setupFor(kModeRace, 3));
    h.toGo();
    // Three seconds of racing before the rival is used.
    for (int i = 0; i < 90; ++i) h.step();
    Rider* rival = race.riders[0];
    struct Case {
        const char* what;
        bool crashed;
        float immunity;
        bool expect;
    } cases[] = {{"riding", false, 0, true}, {"immune", false, 0.01f, false}, {"down", true, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The "riding" case leaves the rival in a real tumble. Clearing the flag by hand would not
        // end the ragdoll, so endRagdoll has to run before the next state is set.
        if (rival->crashed) race.endRagdoll(rival);
        rival->crashed = c.crashed;
        rival->immunity = c.immunity;
        size_t debris = race.debris.size();
        EXPECT_EQ(race.crash(rival, 1), c.expect);
        // Debris tells a crash that took effect from one that was refused, without relying on the
        // return value.
        EXPECT_EQ(race.debris.size() > debris, c.expect);
        // The "down" case only set the flag and started no tumble, so taking the flag back is
        // enough.
        if (c.crashed) rival->crashed = false;
    }
    // The online word that a rider fell takes effect even right after a respawn.
    race.endRagdoll(rival);
    rival->immunity = 3;
    // crash would refuse this rider, who still has 3 s of immunity; forceCrash does not ask.
    EXPECT_TRUE(race.forceCrash(rival, -1));
    EXPECT_EQ(rival->lives, 3);  // only Last Rider Standing counts lives
}

// Each case starts a career event, places the riders by hand and finishes at once, so the payout
// depends only on the numbers in the table.
TEST(CareerPayout, PrizeByPlaceAndGoal) {
    struct Case {
        int event;
        int place;  // 0: no finish time
        int score, takedowns;
        float bestLap;
        int payout;
        bool success;
        int recorded;
    } cases[] = {
        {0, 2, 0, 0, 1e9f, 970, true, 2},        // int(1500 x 0.65) = 975, cut to 970
        {0, 2, 410, 1, 1e9f, 1110, true, 2},     // 975 + 20 + 120 = 1115
        {0, 4, 0, 0, 1e9f, 220, false, 0},       // 15 % of the prize, nothing recorded
        {0, 1, 0, 0, 1e9f, 1500, true, 1},
        {6, 1, 0, 0, 50.0f, 2500, true, 1},      // Time Attack: exactly the goal succeeds
        {6, 1, 0, 0, 50.01f, 500, false, 0},
        {4, 1, 15000, 0, 1e9f, 2950, true, 1},   // Stunt Arena: 2200 + 15000 / 20
        {4, 1, 14999, 0, 1e9f, 1180, false, 0},  // 440 + 749
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "event " << c.event << " place " << c.place);
        Harness h;
        const CareerEvent& ev = careerEvents[c.event];
        RaceSetup s = setupFor(ev.mode, ev.laps, ev.rivals);
        h.start(s, c.event);
        h.toGo();
        Rider& p = *race.player;
        // Standings by distance: the player lands at the given place.
        int ahead = 0;
        // The first place - 1 rivals go ahead of the player's 300 m and the others behind. For
        // place 4 they stand at 500, 499 and 498 m, and any further ones at 100 m.
        for (Rider* r : race.riders) {
            if (r == &p) continue;
            r->s = ahead < c.place - 1 ? 500.0f - static_cast<float>(ahead) : 100.0f;
            ++ahead;
        }
        p.s = 300;
        // Modes with a finishing order also need times that agree with the distances: rivals ahead
        // get about 40.5 s against the player's 45 s, and those behind get none.
        if (ev.mode != kModeTimeAttack && ev.mode != kModeStuntArena) {
            for (Rider* r : race.riders)
                if (r->s > 400) r->finishTime = 40 + r->s / 1000;
            p.finishTime = 45;
        }
        p.score = c.score;
        p.takedowns = c.takedowns;
        race.bestLap = c.bestLap;
        // Only the difference is checked, so the money the player starts with does not matter.
        int money = race.settings.money;
        race.finish();
        race.finish();  // paid once
        // Sums are cut down to whole tens: 440 + 749 = 1189 pays 1180.
        EXPECT_EQ(race.careerPrize, c.payout);
        EXPECT_EQ(race.settings.money - money, c.payout);
        EXPECT_EQ(race.careerSuccess, c.success);
        // A failed event leaves 0 here, although it still pays a small part of the prize.
        EXPECT_EQ(race.settings.ev[c.event], c.recorded);
        EXPECT_TRUE(race.settingsDirty);
    }
}

TEST(CareerPayout, TheCareerBikeIsUpgradedAndTheNextQuickRaceIsNot) {
    Harness h;
    Settings s;
    // The three levels differ, so an upgrade added to the wrong figure of the bike would show.
    s.upg[0][0] = 2;
    s.upg[0][1] = 1;
    s.upg[0][2] = 3;
    h.start(setupFor(kModeRace, 2, 5), 0, s);
    // A career race rides race.playerBike, which carries the upgrades. The quick race below has to
    // point back to the plain entry in bikes, or the upgrades would leak into it.
    EXPECT_EQ(race.player->bike, &race.playerBike);
    EXPECT_EQ(race.player->bike->topSpeed, 77 + 5.0f);
    EXPECT_EQ(race.player->bike->accel, 26 + 2.0f);
    EXPECT_FLOAT_EQ(race.player->bike->handling, 1.18f);
    RaceSetup quick = setupFor(kModeRace);
    startRace(quick, -1);
    EXPECT_EQ(race.player->bike, &bikes[0]);
}

TEST(RaceStep, PauseHoldsTheRaceUntilItIsFinishedAndTheMenusIdleTheShowcaseBike) {
    Harness h;
    h.start(setupFor(kModeTimeAttack, 1));
    h.toGo();
    for (int i = 0; i < 30; ++i) h.step();
    race.paused = true;
    float clock = race.raceClock, s = race.player->s;
    for (int i = 0; i < 30; ++i) h.step();
    EXPECT_EQ(race.raceClock, clock);
    EXPECT_EQ(race.player->s, s);
    // The engine falls silent during the pause, whereas in the menus below it idles at 0.22.
    EXPECT_EQ(h.audio.engineSlots[0].gain, 0);
    race.paused = false;
    while (race.phase != kPhaseFinished) h.step();
    race.paused = true;  // the finished race runs on behind the pause menu
    clock = race.raceClock;
    h.step();
    EXPECT_GT(race.raceClock, clock);
    // A track build returns to the menus: the bike on its stand, idling.
    race.paused = false;
    placeTrackObjects();
    EXPECT_EQ(race.phase, kPhaseMenus);
    h.step();
    EXPECT_EQ(race.player->lean, 0.12f);
    const RigState& rig = race.player->rig;
    EXPECT_EQ(rig.rotations[rig.rig->tiltPivot].z, -0.027496533f);
    EXPECT_EQ(rig.translations[rig.rig->rootPivot].x, 0);
    EXPECT_EQ(h.audio.engineSlots[0].gain, 0.22f);
    EXPECT_EQ(race.player->speed, 0);
}
