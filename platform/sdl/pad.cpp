/*
 * Polls one SDL game controller and reshapes its state into button bits, triggers and y-up sticks.
 * The open controller, the last motor speeds and their send time are shared without a lock, so
 * readPad and setPadRumble belong on one thread. A rumble outlasts SDL's duration only while
 * readPad keeps being called, because the renewal happens there.
 */
#include "platform/sdl/pad.h"

#include <SDL.h>

namespace plat {

namespace {
SDL_GameController* pad = nullptr;
uint16_t motorLow = 0, motorHigh = 0;
// In SDL ticks (milliseconds). The unsigned difference to the present stays right when the counter
// wraps; a renewal is due after more than 5000.
uint32_t rumbleSentAt = 0;

// SDL ends a rumble after its duration, where the game expects the motors to run until told
// otherwise; a long duration, renewed before it runs out, stands for "until changed".
constexpr uint32_t kRumbleMs = 10000;

SDL_GameController* openPad() {
    // The usual path: the controller stays open between calls, and a detached one is closed before
    // another is looked for.
    if (pad && SDL_GameControllerGetAttached(pad)) return pad;
    if (pad) {
        SDL_GameControllerClose(pad);
        pad = nullptr;
    }
    if (!(SDL_WasInit(SDL_INIT_GAMECONTROLLER) & SDL_INIT_GAMECONTROLLER) &&
        SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        return nullptr;
    // Lets SDL notice devices plugged in since the last call before they are counted.
    SDL_GameControllerUpdate();
    // The first controller that opens wins; one that fails to open is passed over.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (!SDL_IsGameController(i)) continue;
        pad = SDL_GameControllerOpen(i);
        if (pad) break;
    }
    return pad;
}

int16_t axis(SDL_GameController* c, SDL_GameControllerAxis a, bool flip) {
    int v = SDL_GameControllerGetAxis(c, a);
    // -32768 becomes 32767, where plain negation would give 32768 and overflow int16_t. A centred
    // stick reads -1.
    if (flip) v = -v - 1;  // SDL's y grows downwards; keep the -32768..32767 range
    return int16_t(v);
}

uint8_t trigger(SDL_GameController* c, SDL_GameControllerAxis a) {
    int v = SDL_GameControllerGetAxis(c, a);  // 0..32767
    // Rounds down: 16384 gives 127, and only the full 32767 gives 255.
    return uint8_t(v <= 0 ? 0 : v * 255 / 32767);
}
}  // namespace

PadState readPad() {
    PadState s;
    SDL_GameController* c = openPad();
    if (!c) return s;
    s.connected = true;
    static const struct {
        SDL_GameControllerButton sdl;
        uint16_t bit;
    } map[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, kPadDpadUp},       {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kPadDpadDown},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kPadDpadLeft},   {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kPadDpadRight},
        {SDL_CONTROLLER_BUTTON_START, kPadStart},          {SDL_CONTROLLER_BUTTON_BACK, kPadBack},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, kPadLeftThumb},  {SDL_CONTROLLER_BUTTON_RIGHTSTICK, kPadRightThumb},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kPadLeftShoulder},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kPadRightShoulder},
        {SDL_CONTROLLER_BUTTON_A, kPadA},                  {SDL_CONTROLLER_BUTTON_B, kPadB},
        {SDL_CONTROLLER_BUTTON_X, kPadX},                  {SDL_CONTROLLER_BUTTON_Y, kPadY},
    };
    for (const auto& m : map)
        if (SDL_GameControllerGetButton(c, m.sdl)) s.buttons |= m.bit;
    s.leftTrigger = trigger(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    s.rightTrigger = trigger(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    s.leftX = axis(c, SDL_CONTROLLER_AXIS_LEFTX, false);
    s.leftY = axis(c, SDL_CONTROLLER_AXIS_LEFTY, true);
    s.rightX = axis(c, SDL_CONTROLLER_AXIS_RIGHTX, false);
    s.rightY = axis(c, SDL_CONTROLLER_AXIS_RIGHTY, true);
    // Renew a running rumble before SDL lets it lapse.
    if ((motorLow || motorHigh) && SDL_GetTicks() - rumbleSentAt > kRumbleMs / 2) setPadRumble(motorLow, motorHigh);
    return s;
}

// The speeds are kept even with no pad open, so a later renewal in readPad can start them on a pad
// that has since appeared. Two zeros go out with duration 0, which stops the motors.
void setPadRumble(uint16_t low, uint16_t high) {
    motorLow = low;
    motorHigh = high;
    rumbleSentAt = SDL_GetTicks();
    if (pad) SDL_GameControllerRumble(pad, low, high, (low || high) ? kRumbleMs : 0);
}

}  // namespace plat
