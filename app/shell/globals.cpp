// None of the global records' constructors or destructors reaches into another global, so
// their order across libraries does not matter; what does is stopping threads before the
// records go, which the shutdown does for the audio mixer and the presence worker's own
// destructor does for itself.
#include "app/shell/globals.h"

Gfx gfx;
