// The decimal integer of a word and the whole of a stream.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "core/text.h"

using namespace ranvik::detail;

namespace {

// Runs parseDecimal over a table of words, each with a limit on its magnitude, and checks the
// classification and, unless the word is no integer, the number stored. The other two tests hand
// appendStream a stdio stream: a readable one, read from its start and again from near its end,
// and one opened for writing only.
TEST(ParseDecimal, Cases) {
  struct Case {
    const char* word;
    long long limit;
    Number result;
    long long value;  // for ok and outOfRange
  };
  const Case cases[] = {
      {"12", 100, Number::ok, 12},
      {"-12", 100, Number::ok, -12},
      {"+0", 100, Number::ok, 0},
      {"007", 100, Number::ok, 7},
      {"100", 100, Number::ok, 100},
      {"101", 100, Number::outOfRange, 101},
      // Past the limit, the first magnitude read above it, with its sign.
      {"123456", 100, Number::outOfRange, 123},
      {"-123456", 100, Number::outOfRange, -123},
      {"2147483647", INT_MAX, Number::ok, INT_MAX},
      {"-2147483647", INT_MAX, Number::ok, -INT_MAX},
      {"-2147483648", INT_MAX, Number::outOfRange, -2147483648LL},
      {"99999999999999999999999999", INT_MAX, Number::outOfRange, 9999999999LL},
      {"", 100, Number::notInteger, 0},
      {"+", 100, Number::notInteger, 0},
      {"-", 100, Number::notInteger, 0},
      {"1a", 100, Number::notInteger, 0},
      {" 1", 100, Number::notInteger, 0},
      {"1.0", 100, Number::notInteger, 0},
      {"--1", 100, Number::notInteger, 0},
      // A word past the limit is still no integer when it holds another character.
      {"99999999999999999999x", INT_MAX, Number::notInteger, 0},
  };
  for (const Case& c : cases) {
    const std::string w = c.word;
    // No row expects -77, so finding it afterwards shows that parseDecimal left its output
    // argument alone.
    long long value = -77;
    const Number r = parseDecimal(w.data(), w.data() + w.size(), c.limit, value);
    EXPECT_EQ(r, c.result) << '"' << w << '"';
    if (r != Number::notInteger) {
      EXPECT_EQ(value, c.value) << '"' << w << '"';
    } else {
      EXPECT_EQ(value, -77) << '"' << w << "\": no value for a word that is no integer";
    }
  }
}

TEST(AppendStream, AppendsTheRestOfTheStream) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  std::string big(200000, 'x');  // more than one buffer
  // A zero byte in the middle shows that the text is taken by length; handling it as a C string
  // would stop at offset 123456.
  big[123456] = '\0';
  big += "end";
  std::fwrite(big.data(), 1, big.size(), f);
  std::rewind(f);
  std::string text = "kept:";
  EXPECT_TRUE(appendStream(f, text));
  EXPECT_EQ(text, "kept:" + big);
  // The first call left the position at the end. Reading must start where the stream stands: a
  // rewind inside appendStream would return far more than these three characters.
  std::fseek(f, -3, SEEK_END);
  std::string tail;
  EXPECT_TRUE(appendStream(f, tail));
  EXPECT_EQ(tail, "end");
  std::fclose(f);
}

TEST(AppendStream, FalseOnAReadError) {
  const std::string path = ::testing::TempDir() + "append_stream_write_only";
  std::FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::string text;
  // A stream opened with "w" cannot be read, so the failure shows at the first read and text stays
  // empty.
  EXPECT_FALSE(appendStream(f, text));
  EXPECT_EQ(text, "");
  std::fclose(f);
  std::remove(path.c_str());
}

}  // namespace
