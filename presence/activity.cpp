/*
 * Compares two activities: both lines and the start time must match.
 */
#include "presence/activity.h"

bool sameActivity(const Activity& a, const Activity& b) {
    return a.details == b.details && a.state == b.state && a.start == b.start;
}
