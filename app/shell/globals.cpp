// Construction order is definition order within this file, and destruction runs the other
// way: the renderer first, then the models. The records of the race, the track, the input,
// the online client and the presence worker are defined by their own libraries, so that
// those libraries' tests link without the shell; none of their constructors or destructors
// reaches into another global, so their order against these does not matter. The threads
// that do matter are stopped explicitly: the audio mixer by the shutdown, the presence
// worker by its own destructor.
#include "app/shell/globals.h"

Gfx gfx;
GModel bikeModel;
GModel summitModel;
GModel winterModel;
