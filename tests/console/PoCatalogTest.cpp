#include "PoCatalog.h"

#include <gtest/gtest.h>

TEST(PoCatalogTest, ReadsHeaderEscapesAndMultiLineStrings)
{
    const PoCatalog po =
        PoCatalog::parse("msgid \"\"\n"
                         "msgstr \"\"\n"
                         "\"Language: zh_CN\\n\"\n"
                         "\"X-Language-Name: \xE4\xB8\xAD\xE6\x96\x87\\n\"\n"
                         "\n"
                         "#, c-format\n"
                         "msgid \" current sended:%d bytes \"\n"
                         "msgstr \" \xE5\xB7\xB2\xE5\x8F\x91\xE9\x80\x81:%d \"\n"
                         "\n"
                         "msgid \"Line \\\"one\\\"\\n\"\n"
                         "\"two\"\n"
                         "msgstr \"L1\\n\"\n"
                         "\"L2\"\r\n"
                         "#, fuzzy\n"
                         "msgid \"Fuzzy\"\nmsgstr \"no\"\n"
                         "msgctxt \"me\"\n\"nu\"\nmsgid \"Ctx\"\nmsgstr \"in menu\"\n"
                         "msgid \"Untranslated\"\nmsgstr \"\"\n"
                         "msgid \"Plural\"\nmsgid_plural \"Plurals\"\nmsgstr[0] \"one form\"\nmsgstr[1] \"x\"\n");
    EXPECT_EQ(po.headerField("Language"), "zh_CN");
    EXPECT_EQ(po.headerField("X-Language-Name"), "\xE4\xB8\xAD\xE6\x96\x87");
    EXPECT_EQ(po.messages.at(" current sended:%d bytes "), " \xE5\xB7\xB2\xE5\x8F\x91\xE9\x80\x81:%d ");
    EXPECT_EQ(po.messages.at("Line \"one\"\ntwo"), "L1\nL2");
    EXPECT_EQ(po.messages.at("Plural"), "one form");
    EXPECT_EQ(po.messages.count("Fuzzy"), 0u);
    EXPECT_EQ(po.messages.count("Ctx"), 0u) << "an entry with a context is only found with it";
    EXPECT_EQ(po.messages.at(std::string("menu\x04") + "Ctx"), "in menu");
    EXPECT_EQ(po.messages.count("Untranslated"), 0u);
    EXPECT_EQ(po.messages.size(), 4u);
}

TEST(PoCatalogTest, MalformedInputIsSkipped)
{
    const PoCatalog po =
        PoCatalog::parse("msgid\nmsgstr\n\"stray\"\nmsgid \"a\nmsgstr \"b\"\nmsgid \"k\"\nmsgstr \"v\"");
    EXPECT_EQ(po.messages.size(), 1u);
    EXPECT_EQ(po.messages.at("k"), "v");
}
