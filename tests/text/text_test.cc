#include "text/text.h"

#include <gtest/gtest.h>

#include "support/gbk.h"

namespace cmdsql {
namespace {

using test::gbk;

TEST(TextPositions, CountBytesFromOne) {
  EXPECT_EQ(textLength(gbk("取变量值")), 8);
  EXPECT_EQ(findText(gbk("取变量值(1)"), "("), 9);
  EXPECT_EQ(findText("{&R&x}", "&"), 2);
  EXPECT_EQ(midText("{&R&x}", 3, 1), "R");
  EXPECT_EQ(findText("int(11)", "("), 4);
  EXPECT_EQ(leftText("int(11)", 3), "int");
  EXPECT_EQ(findLastText("{&R&select a};{&R&select b}", "&R&select"), 16);
  EXPECT_EQ(findText("abc", "x"), -1);
  EXPECT_EQ(findLastText("abc", "x"), -1);
}

struct FindCase {
  const char* text;  // UTF-8, converted to GBK
  const char* sub;
  int64_t start;
  bool ignoreCase;
  int expected;
};

TEST(TextFind, Cases) {
  const FindCase cases[] = {
      {"abcabc", "c", 1, false, 3},
      {"abcabc", "c", 4, false, 6},
      {"abcabc", "c", 7, false, -1},  // start beyond the end
      {"abcabc", "a", -1, false, 1},  // a failed earlier search passes -1
      {"abcabc", "a", 0, false, 1},
      {"abcabc", "", 3, false, 3},  // the empty sub is found where the search starts
      {"SELECT x FROM t", "from", 1, true, 10},
      {"SELECT x FROM t", "from", 1, false, -1},
      {"縗}", "}", 1, false, 3},    // 縗 is BF 5C: only the real "}" is found
      {"運a", "\\", 1, false, -1},  // 運 is DF 5C: no backslash stands in the text
      {"乢", "_", 1, false, -1},    // 乢 is 81 5F, its second byte is "_"
      {"丄A", "a", 1, true, 3},     // 丄 is 81 41: only the lone "A" folds
  };
  for (const FindCase& c : cases) {
    EXPECT_EQ(findText(gbk(c.text), gbk(c.sub), c.start, c.ignoreCase), c.expected)
        << c.text << " / " << c.sub << " from " << c.start;
  }
}

TEST(TextFind, MatchNeverStartsInsideACharacter) {
  // "乢_" is 81 5F 5F: the byte search would find "_" at 2; the character search finds 3.
  const std::string text = gbk("乢_");
  ASSERT_EQ(text, "\x81\x5f\x5f");
  EXPECT_EQ(findText(text, "_"), 3);
  EXPECT_EQ(findLastText(text, "_"), 3);
  // A "}" inside a Chinese character closes nothing.
  const std::string brace = gbk("{&R&select 縗 from t}");
  EXPECT_EQ(findText(brace, "}"), textLength(brace));
  EXPECT_EQ(replaceText(gbk("縗}"), "}"), gbk("縗"));
  EXPECT_EQ(splitText("\xbf\x5c;x", "\\").size(), 1u);
}

TEST(TextFind, InvalidBytesStandAlone) {
  EXPECT_EQ(findText("\x80}", "}"), 2);
  EXPECT_EQ(findText("\xff}", "}"), 2);
  EXPECT_EQ(findText("a\x81", "\x81"), 2);  // a lead byte at the end is a character of its own
  // "}" (0x7D) is a valid second byte: 81 7D is one character, so this text has no "}".
  EXPECT_EQ(findText("\x81}x", "}"), -1);
}

TEST(TextCut, OutOfRangeArguments) {
  EXPECT_EQ(leftText("abc", 5), "abc");
  EXPECT_EQ(leftText("abc", 0), "");
  EXPECT_EQ(leftText("abc", -2), "");
  EXPECT_EQ(rightText("abc", 5), "abc");
  EXPECT_EQ(rightText("abc", 2), "bc");
  EXPECT_EQ(midText("abcdef", 2, 3), "bcd");
  EXPECT_EQ(midText("abcdef", 5, 10), "ef");
  EXPECT_EQ(midText("abcdef", 7, 1), "");
  EXPECT_EQ(midText("abcdef", 3, 0), "");
  EXPECT_EQ(midText("abcdef", 3, -4), "");
  EXPECT_EQ(midText("abcdef", 0, 1), "");  // position 0 lies before the text
  EXPECT_EQ(midText("abcdef", 0, 3), "ab");
  EXPECT_EQ(midText("abcdef", -1, 4), "ab");
}

TEST(TextReplace, Rules) {
  EXPECT_EQ(replaceText("{&I&t.f&v}", "&I&"), "{t.f&v}");
  EXPECT_EQ(replaceText("aXbXc", "X", "--"), "a--b--c");
  EXPECT_EQ(replaceText("aaaa", "aa", "a"), "aa");  // no overlap, never searched again
  EXPECT_EQ(replaceText("xa", "a", "aa"), "xaa");
  EXPECT_EQ(replaceText("abab", "ab", "X", 2), "abX");  // bytes before start stay
  EXPECT_EQ(replaceText("ababab", "ab", "X", 1, 2), "XXab");
  EXPECT_EQ(replaceText("ab", "", "X"), "ab");
  EXPECT_EQ(replaceText("{&i&t.f&v}", "&I&"), "{&i&t.f&v}");  // byte-exact by default
  EXPECT_EQ(replaceText("a,A", "a", "1"), "1,A");
  EXPECT_EQ(replaceText("{&i&t.f&v}", "&I&", "", 1, -1, true), "{t.f&v}");  // ASCII letters fold
  EXPECT_EQ(replaceText("\x81\x41"
                        "A",
                        "a", "x", 1, -1, true),
            "\x81\x41x");  // only letters of their own
}

TEST(TextCompare, NoCaseOnlyForAsciiLetters) {
  EXPECT_EQ(compareTextNoCase("int", "INT"), 0);
  EXPECT_FALSE(textEquals("int", "INT"));
  EXPECT_NE(compareTextNoCase("int", "in"), 0);
  EXPECT_NE(compareTextNoCase("int", "bigint"), 0);
  EXPECT_EQ(compareTextNoCase(gbk("学生"), gbk("学生")), 0);
  // 81 41 and 81 61 are two different characters, although their second bytes are A and a.
  EXPECT_NE(compareTextNoCase("\x81\x41", "\x81\x61"), 0);
  EXPECT_EQ(compareTextNoCase("", ""), 0);
}

TEST(TextSplit, Pieces) {
  EXPECT_EQ(splitText("a,b,c", ","), (TextList{"a", "b", "c"}));
  EXPECT_EQ(splitText("abc", ","), (TextList{"abc"}));
  EXPECT_EQ(splitText("", ","), TextList{});
  EXPECT_EQ(splitText("a,,b,", ","), (TextList{"a", "", "b", ""}));
  EXPECT_EQ(splitText(",", ","), (TextList{"", ""}));
  EXPECT_EQ(splitText(" a , b", ","), (TextList{" a ", " b"}));
}

TEST(TextSpaces, TrimAndRemove) {
  EXPECT_EQ(removeSpaces("select name from t"), "selectnamefromt");
  EXPECT_EQ(trimSpaces("  a b  "), "a b");
  EXPECT_EQ(trimSpaces("   "), "");
  EXPECT_EQ(removeSpaces("\ta b"), "\tab");  // only the ASCII space counts
}

TEST(TextNumbers, ToNumber) {
  const std::pair<const char*, double> cases[] = {
      {"12", 12},
      {"-3", -3},
      {"+4", 4},
      {"12.5", 12.5},
      {" 7", 7},
      {"1e20", 1e20},
      {"-0.000001", -0.000001},
      {"12abc", 12},
      {"abc", 0},
      {"", 0},
      {".5", 0.5},
      {"5.", 5},
      {"1e", 1},
      {"-", 0},
      {"inf", 0},
      {"nan", 0},
      {"1e999", 0},
      {"0x10", 0},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(textToNumber(text), expected) << text;
  }
  EXPECT_EQ(textToNumber(int64_t{42}), 42.0);
}

TEST(TextNumbers, ToText) {
  EXPECT_EQ(numberToText(int64_t{12}), "12");
  EXPECT_EQ(numberToText(-3), "-3");
  EXPECT_EQ(numberToText(7.0), "7");
  EXPECT_EQ(numberToText(12.5), "12.5");
  EXPECT_EQ(numberToText(-0.0), "0");
  for (double value : {12.5, 1e20, -0.000001, 0.1, 1.0 / 3, 123456789012345678.0, -2.5e-300}) {
    EXPECT_EQ(textToNumber(numberToText(value)), value) << numberToText(value);
  }
}

}  // namespace
}  // namespace cmdsql
