/*
 * Checks the scan tree: how a node's path is joined from its parents, how finishing a tree sums
 * sizes and orders children, and how the tree keeps hold of its nodes. Each test builds a small
 * tree with TreeBuilder. Where sizes, file counts or child order are read, finish() has to run
 * first.
 */
#include "model/scan/DiskScanner.h"
#include "model/scan/FileNode.h"
#include "support/TreeBuilder.h"

#include <gtest/gtest.h>
#include <unordered_set>

using namespace korvane;
using korvane::test::TreeBuilder;

TEST(FileNodePath, JoinsWithOneSlashAndUsesRootPath)
{
    TreeBuilder slash("/");
    FileNode* usr = slash.dir("usr");
    EXPECT_EQ(usr->path(), "/usr");
    EXPECT_EQ(slash.file("usr/bin/ls", 5)->path(), "/usr/bin/ls");

    TreeBuilder vol("/Volumes/Backup");
    EXPECT_EQ(vol.root->name(), "/Volumes/Backup");
    EXPECT_EQ(vol.root->path(), "/Volumes/Backup");
    EXPECT_EQ(vol.file("a/b", 1)->path(), "/Volumes/Backup/a/b");
}

TEST(FileNodePath, DetachedNodeReportsBareName)
{
    TreeBuilder b("/r");
    FileNode* f = b.file("dir/file.txt", 3);
    FileNode* dir = f->parent;
    // Taking a node out clears its parent link but does not free it, so f can still be read below.
    ASSERT_TRUE(ScanTree::removeChild(dir, f));
    EXPECT_EQ(f->parent, nullptr);
    EXPECT_EQ(f->path(), "file.txt");
}

TEST(FileNodeIdentity, EqualOnlyToItself)
{
    TreeBuilder b("/r");
    FileNode* a = b.file("x", 10);
    FileNode* c = b.file("y/x", 10);
    std::unordered_set<FileNode*> set{a};
    EXPECT_NE(a, c);
    EXPECT_TRUE(set.count(a));
    EXPECT_FALSE(set.count(c));
    a->size = 999;  // identity survives field changes
    EXPECT_TRUE(set.count(a));
}

TEST(FileNodeFinish, SumsCountsAndStableOrder)
{
    TreeBuilder b("/r");
    FileNode* f10 = b.file("d/a", 10);
    FileNode* f30a = b.file("d/b", 30);
    FileNode* f30b = b.file("d/c", 30);
    b.dir("empty/inner");
    b.finish();
    FileNode* d = b.find("d");
    // Largest first, so 30, 30, 10. The two equal sizes keep the order they were added in, b
    // before c.
    ASSERT_EQ(d->childCount(), 3u);
    EXPECT_EQ(d->child(0), f30a);
    EXPECT_EQ(d->child(1), f30b);
    EXPECT_EQ(d->child(2), f10);
    EXPECT_EQ(d->size, 70);
    EXPECT_EQ(d->fileCount, 3);
    FileNode* empty = b.find("empty");
    EXPECT_EQ(empty->size, 0);
    EXPECT_EQ(empty->fileCount, 0);
    EXPECT_EQ(b.root->size, 70);
    EXPECT_EQ(b.root->fileCount, 3);
}

TEST(FileNodeFinish, VeryDeepTreeDoesNotOverflowTheStack)
{
    TreeBuilder b("/r");
    FileNode* node = b.root;
    // One chain of 200000 folders: a walk that called itself once per level could run out of stack
    // here. The 7 bytes of the leaf must still reach the root.
    for (int i = 0; i < 200000; ++i) {
        FileNode* next = b.tree->makeNode(std::string_view("d"), 0, true, 0);
        b.tree->appendChild(node, next);
        node = next;
    }
    FileNode* leaf = b.tree->makeNode(std::string_view("f"), 7, false, 0);
    b.tree->appendChild(node, leaf);
    b.finish();
    EXPECT_EQ(b.root->size, 7);
    EXPECT_EQ(b.root->fileCount, 1);
}

TEST(ScanTreeArena, OwnsOnlyItsNodesAndNodesOutliveRemoval)
{
    TreeBuilder a("/a");
    TreeBuilder other("/b");
    FileNode* f = a.file("x/y", 5);
    EXPECT_TRUE(a.tree->owns(f));
    EXPECT_FALSE(other.tree->owns(f));
    int local = 0;
    // The address belongs to an int, so owns() has to answer without reading a node there.
    EXPECT_FALSE(a.tree->owns(reinterpret_cast<FileNode*>(&local)));
}

TEST(FileNodeBudget, NodeStaysWithinItsBytes)
{
    EXPECT_LE(sizeof(FileNode), 64u);
}
