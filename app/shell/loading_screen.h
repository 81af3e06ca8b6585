// The full-screen loading card shown between the long start-up steps and faded out over
// the loop's first frames. Its state and arithmetic are in loading_card.h.
#pragma once
#include <string>

// Draws the card with the step text at overall alpha a; does not present.
void screenLoading(const std::string& text, float a);
// Draws the card, presents it (saved as a numbered capture in "--loadshots" runs) and
// handles the window's pending events, so the window stays alive during start-up.
void loadingStep(const std::string& text);
