/*
 * Holds the node names the summit model must have and finds the first one it lacks, which start-up
 * then names in a fatal error.
 */
#include "app/shell/summit_nodes.h"

// Keep kSummitNodeCount equal to the number of names: a larger count would leave null entries for
// the search to compare.
const char* const kSummitNodes[kSummitNodeCount] = {
    "VectorBase", "VectorShell", "VectorLight", "HelixFrame", "HelixSkin", "HelixLight", "Sward0",
    "Sward1",     "Sward2",      "Fir",         "Cedar",      "Birch",     "FirTips",    "CedarTips",
    "BirchTips",  "Outcrop",     "Fan0",        "Fan1",       "Fan2",      "Fan3",       "Fan4",
    "Fan5",       "Fan6",        "Fan7",        "Fan8",       "Fan9",
};

const char* firstMissingSummitNode(const GModel& model) {
    for (const char* name : kSummitNodes) {
        bool found = false;
        for (const GNode& n : model.nodes)
            if (n.name == name) {
                found = true;
                break;
            }
        if (!found) return name;
    }
    return nullptr;
}
