/*
 * Checks that the search for missing model nodes gives the first absent name in table order, or
 * null when each name has a node.
 */
#include "app/shell/summit_nodes.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(SummitNodes, FirstMissingNameInTableOrder) {
    GModel m;
    EXPECT_STREQ(firstMissingSummitNode(m), "VectorBase");
    for (const char* name : kSummitNodes) {
        GNode n;
        n.name = name;
        m.nodes.push_back(n);
    }
    EXPECT_EQ(firstMissingSummitNode(m), nullptr);
    // Names are compared whole: "Fan10" does not stand in for "Fan1".
    for (GNode& n : m.nodes)
        if (n.name == "Fan1") n.name = "Fan10";
    EXPECT_STREQ(firstMissingSummitNode(m), "Fan1");
    // Fan1 is still missing here, but VectorBase comes earlier in the table and is the one
    // reported.
    m.nodes[0].name = "VectorBase2";
    EXPECT_STREQ(firstMissingSummitNode(m), "VectorBase");
}
