#include "console/IniDocument.h"

#include <gtest/gtest.h>

namespace quorlin {
namespace {

TEST(IniDocumentTest, KeysOutsideSectionsAndCommentsAreNotValues)
{
    const IniDocument doc("Orphan=1\n[A]\n;Key=2\nnot a key\nKey = 3\n[B\nKey=4\n");
    EXPECT_FALSE(doc.value("", "Orphan"));
    // "[B" is no header, so its key still belongs to A after the first Key.
    EXPECT_EQ(doc.value("A", "Key"), "3");
    EXPECT_FALSE(doc.value("B", "Key"));
}

TEST(IniDocumentTest, AddsKeyAfterLastLineOfSectionEvenWithoutFinalNewline)
{
    IniDocument doc("[A]\nx=1");
    ASSERT_TRUE(doc.set("A", "y", "2"));
    EXPECT_EQ(doc.text(), "[A]\nx=1\ny=2\n");

    IniDocument spaced("[A]\nx=1\n\n\n[B]\nz=3\n");
    ASSERT_TRUE(spaced.set("a", "Y", "2"));
    EXPECT_EQ(spaced.text(), "[A]\nx=1\nY=2\n\n\n[B]\nz=3\n");
}

TEST(IniDocumentTest, EmptyValuesAndQuotes)
{
    IniDocument doc("[A]\nq='single'\nhalf=\"open\nempty=\n");
    EXPECT_EQ(doc.value("A", "q"), "single");
    EXPECT_EQ(doc.value("A", "half"), "\"open");
    EXPECT_EQ(doc.value("A", "empty"), "");
    ASSERT_TRUE(doc.set("A", "empty", ""));
    EXPECT_EQ(doc.text(), "[A]\nq='single'\nhalf=\"open\nempty=\n");
}

} // namespace
} // namespace quorlin
