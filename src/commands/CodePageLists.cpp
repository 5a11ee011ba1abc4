#include "commands/CodePageLists.h"

#include "console/Settings.h"

#include <algorithm>
#include <cctype>

namespace quorlin::commands {

// The printer's code tables as the Advanced dialog lists them; the number before the colon is
// the table number the printer stores.
// clang-format off
constexpr std::array<std::string_view, kPrinterCodeTableCount> kPrinterCodeTables{
    "0:PC437(Europe)",
    "1:(Katakana)",
    "2:PC850(Multilingual)",
    "3:PC860(Portugal)",
    "4:PC863(Canadian)",
    "5:PC865(Nordic)",
    "6:(West Europe)",
    "7:(Greek)",
    "8:(Hebrew)",
    "9:(East Europe)",
    "10:(Iran)",
    "16:(WPC1252)",
    "17:PC866(Cyrillic#2)",
    "18:PC852(Latin2)",
    "19:(PC858)",
    "20:(IranII)",
    "21:(Latvian)",
    "22:(Arabic)",
    "23:(PT1511251)",
    "24:(PC747)",
    "25:(WPC1257)",
    "27:(Vietnam)",
    "28:(PC864)",
    "29:(PC1001)",
    "30:(Uigur)",
    "31:(Hebrew)",
    "32:WPC1255(Israel)",
    "33:WPC1256",
    "50:PC437(Std.Europe)",
    "51:(Katakana)",
    "52:PC437(Std.Europe)",
    "53:PC858(Mult)",
    "54:PC852(Latin-2)",
    "55:PC860(Portugu)",
    "56:PC861(Ice landic)",
    "57:PC863(Canadian)",
    "58:PC865(Nordic)",
    "59:PC866(Russian)",
    "60:PC855(Bulgarian)",
    "61:PC857(Turkey)",
    "62:PC862(Hebrew)",
    "63:PC864(Arabic)",
    "64:PC737(Greek)",
    "65:PC851(Greek)",
    "66:PC869(Greek)",
    "67:PC928(Greek)",
    "68:PC772(Lithuanian)",
    "69:PC774(Lithuan)",
    "70:PC874(Thai)",
    "71:WPC1252(Latin1)",
    "72:WPC1252(Latin-2)",
    "73:WPC1251(Cryil)",
    "74:PC3840(IBM-Russian)",
    "75:PC3841(Gost)",
    "76:PC3843(Polish)",
    "77:PC3844(CS2)",
    "78:PC3845(Hungarian)",
    "79:PC3846(Turkish)",
    "80:PC3847(Brazil-ABNT)",
    "81:PC3848(Barzil)",
    "82:PC1001(Arabic)",
    "83:PC2001(Lithuan)",
    "84:PC3001(Eatonian-1)",
    "85:PC3002(Eston-2)",
    "86:PC3011(Latvian-1)",
    "87:PC3012(Latv-2)",
    "88:PC3021(Bulgarian)",
    "89:PC3041(Maltese)",
    "255:(Thai)",
};
// clang-format on

// Windows code pages for text typed into the composer: number, " - ", name. The 28605 entry
// starts with a tab, as it always has; EntryNumber skips it.
// clang-format off
constexpr std::array<std::string_view, kInputCodePageCount> kInputCodePages{
    "37 - IBM EBCDIC(US - Canada)",
    "437 - OEM United ",
    "500 - IBM EBCDIC(International)",
    "708 - (ASMO 708) Arabic(ASMO 708)",
    "720 - Arabic(DOS)",
    "737 - Greek(DOS)",
    "775 - Baltic(DOS)",
    "850 - Western European(DOS)",
    "852 - Central European(DOS)",
    "855 - OEM Cyrillic",
    "857 - Turkish(DOS)",
    "858 - OEM Multilingual Latin I",
    "860 - Portuguese(DOS)",
    "861 - Icelandic(DOS)",
    "862 - Hebrew(DOS)",
    "863 - French Canadian(DOS)",
    "864 - Arabic(864)",
    "865 - Nordic(DOS)",
    "866 - Cyrillic(DOS)",
    "869 - Greek, Modern(DOS)",
    "870 - IBM EBCDIC(Multilingual Latin - 2)",
    "874 - Thai(Windows)",
    "875 - IBM EBCDIC(Greek Modern)",
    "932 - Japanese(Shift - JIS)",
    "936 - Chinese Simplified(GB2312)",
    "949 - Korean",
    "950 - Chinese Traditional(Big5)",
    "1026 - IBM EBCDIC(Turkish Latin - 5)",
    "1047 - IBM Latin - 1",
    "1140 - IBM EBCDIC(US - Canada - Euro)",
    "1142 - IBM EBCDIC(Denmark - Norway - Euro)",
    "1143 - IBM EBCDIC(Finland - Sweden - Euro)",
    "1144 - IBM EBCDIC(Italy - Euro)",
    "1145 - IBM EBCDIC(Spain - Euro)",
    "1146 - IBM EBCDIC(UK - Euro)",
    "1147 - IBM EBCDIC(France - Euro)",
    "1148 - IBM EBCDIC(International - Euro)",
    "1149 - IBM EBCDIC(Icelandic - Euro)",
    "1200 - utf - 16 Unicode",
    "1201 - Unicode(Big - Endian)",
    "1250 - Central European(Windows)",
    "1251 - Cyrillic(Windows)",
    "1252 - Western European(Windows)",
    "1253 - Greek(Windows)",
    "1254 - Turkish(Windows)",
    "1255 - Hebrew(Windows)",
    "1256 - Arabic(Windows)",
    "1257 - Baltic(Windows)",
    "1258 - Vietnamese(Windows)",
    "1361 - Korean(Johab)",
    "10000 - Western European(Mac)",
    "10001 - Japanese(Mac)",
    "10002 - Chinese Traditional(Mac)",
    "10003 - Korean(Mac)",
    "10004 - Arabic(Mac)",
    "10005 - Hebrew(Mac)",
    "10006 - Greek(Mac)",
    "10007 - Cyrillic(Mac)",
    "10008 - Chinese Simplified(Mac)",
    "10010 - Romanian(Mac)",
    "10017 - Ukrainian(Mac)",
    "10021 - Thai(Mac)",
    "10029 - Central European(Mac)",
    "10079 - (Mac)Icelandic(Mac)",
    "10081 - (Mac)Turkish(Mac)",
    "10082 - (Mac)Croatian(Mac)",
    "20000 - Chinese Traditional(CNS)",
    "20001 - TCA Taiwan",
    "20002 - Chinese Traditional(Eten)",
    "20003 - IBM5550 Taiwan",
    "20004 - TeleText Taiwan",
    "20005 - Wang ",
    "20105 - Western European(IA5)",
    "20106 - German(IA5)",
    "20107 - Swedish(IA5)",
    "20108 - Norwegian(IA5)",
    "20127 - US - ASCII",
    "20261 - T.61",
    "20269 - ISO - 6937",
    "20273 - IBM EBCDIC(Germany)",
    "20277 - IBM EBCDIC(Denmark - Norway)",
    "20278 - IBM EBCDIC(Finland - Sweden)",
    "20280 - IBM EBCDIC(Italy)",
    "20284 - IBM EBCDIC(Spain)",
    "20285 - IBM EBCDIC(UK)",
    "20290 - IBM EBCDIC(Japanese katakana)",
    "20297 - IBM EBCDIC(France)",
    "20420 - IBM EBCDIC(Arabic)",
    "20423 - IBM EBCDIC(Greek)",
    "20424 - IBM EBCDIC(Hebrew)",
    "20833 - IBM EBCDIC(Korean Extended)",
    "20838 - IBM EBCDIC(Thai)",
    "20866 - Cyrillic(KOI8 - R)",
    "20871 - IBM EBCDIC(Icelandic)",
    "20880 - IBM EBCDIC(Cyrillic Russian)",
    "20905 - IBM EBCDIC(Turkish)",
    "20924 - IBM Latin - 1",
    "20932 - Japanese(JIS 0208 - 1990 and 0212 - 1990)",
    "20936 - Chinese Simplified(GB2312 - 80)",
    "20949 - Korean Wansung",
    "21025 - IBM EBCDIC(Cyrillic Serbian - Bulgarian)",
    "21866 - Cyrillic(KOI8 - U)",
    "28591 - Western European(ISO",
    "28592 - Central European(ISO)",
    "28593 - Latin 3 (ISO)",
    "28594 - Baltic(ISO)",
    "28595 - Cyrillic(ISO",
    "28596 - Arabic(ISO)",
    "28597 - Greek(ISO)",
    "28598 - Hebrew(ISO - Visual)",
    "28599 - Turkish(ISO)",
    "28603 - Estonian(ISO)",
    "\t28605 - Latin 9 (ISO)",
    "29001 - Europa",
    "38598 - Hebrew(ISO - Logical)",
    "50220 - Japanese(JIS)",
    "50221 - Japanese(JIS - Allow 1 byte Kana",
    "50222 - Japanese(JIS - Allow 1 byte Kana - SO / SI)",
    "50225 - Korean(ISO)",
    "50227 - Chinese Simplified(ISO - 2022)",
    "51932 - Japanese(EUC)",
    "51936 - Chinese Simplified(EUC)",
    "51949 - Korean(EUC)",
    "52936 - Chinese Simplified(HZ)",
    "54936 - Chinese Simplified(GB18030)",
    "57002 - ISCII Devanagari",
    "57003 - ISCII Bengali",
    "57004 - ISCII Tamil",
    "57005 - ISCII Telugu",
    "57006 - ISCII Assamese",
    "57007 - ISCII oriya",
    "57008 - ISCII Kannada",
    "57009 - ISCII Malayalam",
    "57010 - ISCII Gujarati",
    "57011 - ISCII Punjabi",
    "65000 - Unicode(UTF - 7)",
    "65001 - Unicode(UTF - 8)",
    "65005 - Unicode(UTF - 32)",
    "65006 - Unicode(UTF - 32 Big - Endian)",
};
// clang-format on

// A list one entry short would leave an empty entry at its end.
static_assert(!kPrinterCodeTables.back().empty() && !kInputCodePages.back().empty());

int EntryNumber(std::string_view entry)
{
    const auto text = std::find_if_not(entry.begin(), entry.end(),
                                       [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
    return ParseProfileInt(entry.substr(static_cast<std::size_t>(text - entry.begin())));
}

namespace {

int PositionOfNumber(std::span<const std::string_view> list, int number)
{
    const auto it =
        std::find_if(list.begin(), list.end(), [&](std::string_view e) { return EntryNumber(e) == number; });
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

} // namespace

int InputCodePagePosition(int codePage)
{
    return PositionOfNumber(kInputCodePages, codePage);
}

int PrinterCodeTablePosition(int table)
{
    return PositionOfNumber(kPrinterCodeTables, table);
}

} // namespace quorlin::commands
