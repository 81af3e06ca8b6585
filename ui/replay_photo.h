// Photo mode's entry and the path of the next photo. The overlays (screenReplay,
// screenPhoto) are declared with the other screens; the photo camera's keys are the frame
// loop's.
#pragma once
#include <string>

// Saves the exposure, turns the race's photo mode on, puts the photo camera where the race
// camera is, and shows the help panel again.
void enterPhotoMode();
// The next photo's path: the Pictures folder's "Kestrelvox" folder (the program folder's
// "photos" without a Pictures folder), created when missing, and "photo_%Y%m%d_%H%M%S.bmp"
// from the local time. Never fails.
std::string photoPath();
// The frame a photo is taken in: the path for the present, and the toast saying where it went.
std::string takePhoto();
