/*
 * Checks CImiRef's intrusive reference counting and the runtime class records. Counts rise with
 * copies and fall as they go, and the last release deletes at once. Self-assignment, and assigning
 * an object that only the old target holds, keep it alive. Destroying a node releases the chain of
 * nodes it holds, and moves leave the count alone. A global counter, bumped in CNode's destructor
 * and zeroed by the fixture before each test, shows how many objects have died.
 */
#include <gtest/gtest.h>

#include "imilib/imiref.h"

using namespace IMILib;

namespace {

int g_destroyed = 0;

class CNode : public CImiRefCounted {
    IMI_DECLARE_RUNTIME_CLASS(CNode, CImiRefCounted)
public:
    ~CNode() override { ++g_destroyed; }
    // Links nodes into a chain, so releasing one node also releases what it holds.
    CImiRef<CNode> child;
};

class CLeaf : public CNode {
    IMI_DECLARE_RUNTIME_CLASS(CLeaf, CNode)
};

class CImiRefTest : public ::testing::Test {
protected:
    // Only the TEST_F tests reset the counter; the runtime class test never reads it.
    void SetUp() override { g_destroyed = 0; }
};

TEST_F(CImiRefTest, LastReferenceDeletesAtOnce)
{
    CImiRef<CNode> a;
    a.CreateInstance();
    EXPECT_EQ(a->GetRefCount(), 1);
    {
        // A copy in an inner scope raises the count to 2, and it falls back to 1 when the copy
        // leaves the scope.
        CImiRef<CNode> b = a;
        EXPECT_EQ(a->GetRefCount(), 2);
    }
    EXPECT_EQ(a->GetRefCount(), 1);
    a = nullptr;
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_TRUE(a.IsEmpty());
}

TEST_F(CImiRefTest, SelfAssignmentKeepsObject)
{
    CImiRef<CNode> a(new CNode);
    CNode* raw = a;
    a = a;
    EXPECT_EQ(g_destroyed, 0);
    EXPECT_EQ(a->GetRefCount(), 1);
    a = raw;
    EXPECT_EQ(g_destroyed, 0);
    EXPECT_EQ(a->GetRefCount(), 1);
}

TEST_F(CImiRefTest, AssigningObjectKeptAliveOnlyByOldOne)
{
    CImiRef<CNode> parent(new CNode);
    parent->child = new CNode;
    // The child lives only through the parent; taking the new reference first keeps it.
    parent = parent->child.Get();
    EXPECT_EQ(g_destroyed, 1);
    ASSERT_FALSE(parent.IsEmpty());
    EXPECT_EQ(parent->GetRefCount(), 1);
}

TEST_F(CImiRefTest, MemberReleasedDuringDestructionIsDeletedThen)
{
    {
        CImiRef<CNode> parent(new CNode);
        parent->child = new CNode;
        parent->child->child = new CNode;
    }
    // Leaving the scope frees the parent, whose destructor releases its child, which releases its
    // own child: three deaths.
    EXPECT_EQ(g_destroyed, 3);
}

TEST_F(CImiRefTest, MoveAndConversion)
{
    CImiRef<CLeaf> leaf(new CLeaf);
    CImiRef<CNode> node = leaf;
    EXPECT_EQ(leaf->GetRefCount(), 2);
    // Moving takes over node's reference, so the count stays 2 (leaf and moved) and node is left
    // empty.
    CImiRef<CNode> moved = std::move(node);
    EXPECT_TRUE(node.IsEmpty());
    EXPECT_EQ(leaf->GetRefCount(), 2);
}

TEST(CImiRuntimeClassTest, ClassAndKindTests)
{
    CImiRef<CLeaf> leaf(new CLeaf);
    CImiRef<CNode> node(new CNode);
    EXPECT_TRUE(leaf->IsClass(IMI_RUNTIME_CLASS(CLeaf)));
    EXPECT_FALSE(leaf->IsClass(IMI_RUNTIME_CLASS(CNode)));
    EXPECT_TRUE(leaf->IsKindOf(IMI_RUNTIME_CLASS(CNode)));
    EXPECT_FALSE(node->IsKindOf(IMI_RUNTIME_CLASS(CLeaf)));
    for (CImiRefCounted* o :
         {static_cast<CImiRefCounted*>(leaf.Get()), static_cast<CImiRefCounted*>(node.Get())}) {
        EXPECT_TRUE(o->IsKindOf(IMI_RUNTIME_CLASS(CImiRefCounted)));
        EXPECT_FALSE(o->IsClass(IMI_RUNTIME_CLASS(CImiRefCounted)));
    }
    // The expected name carries the IMILib:: prefix even though CLeaf is declared in an anonymous
    // namespace here.
    EXPECT_STREQ(CLeaf::kRuntimeClass.name, "IMILib::CLeaf");
    EXPECT_EQ(CLeaf::kRuntimeClass.base, &CNode::kRuntimeClass);
    EXPECT_EQ(ImiDynamicCast<CLeaf>(static_cast<CNode*>(node)), nullptr);
    EXPECT_EQ(ImiDynamicCast<CLeaf>(static_cast<CNode*>(leaf.Get())), leaf.Get());
}

} // namespace
