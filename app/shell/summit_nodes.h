// The scenery build places parts of the summit model by node name; a model without one of
// them cannot be used.
#pragma once
#include "gfx/records/glb_model.h"

inline constexpr int kSummitNodeCount = 26;
extern const char* const kSummitNodes[kSummitNodeCount];

// The first required node name (in the table's order) that no node has exactly; null when
// all are there.
const char* firstMissingSummitNode(const GModel& model);
