// The MySQL support component as a host uses it: connections, record sets, field reads, escaping
// and the refusal of handles that are not live.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmdsql/mysql_support.h"
#include "support/gbk.h"
#include "support/school.h"

namespace cmdsql::test {
namespace {

// A NULL column and a refused read both give an empty value, so the flag is what tells them apart.
struct Field {
  bool read = false;
  std::string value;
};

// The value is copied whatever the call returns, so a refused read has to set the length to 0 as
// well; 99 would expose a length left untouched. Copying also lets the Field be used after the
// record set is freed.
Field readField(int32_t recordSet, int32_t index, const char* name, int output) {
  const char* value = nullptr;
  size_t length = 99;
  Field f;
  f.read = cmdsql_mysql_read_field(recordSet, index, name, output, &value, &length) == 1;
  f.value.assign(value, length);
  return f;
}

// Drops the read flag: a refused read comes out as "", the same as an empty or NULL column.
std::string text(int32_t recordSet, int32_t index) {
  return readField(recordSet, index, nullptr, CMDSQL_MYSQL_TEXT).value;
}

// The buffer is sized for the worst case, where each byte gains a backslash and a closing NUL
// follows. For "it's" that is 2 * 4 + 1 = 9 bytes, of which the 5 of it\'s are kept by the resize.
std::string escape(int32_t connection, std::string_view value) {
  std::string out(2 * value.size() + 1, '\0');
  size_t n =
      cmdsql_mysql_escape_text(connection, value.data(), value.size(), out.data(), out.size());
  EXPECT_NE(n, static_cast<size_t>(-1));
  out.resize(n);
  return out;
}

class Support : public ::testing::Test {
 protected:
  School school{"support"};
};

// A host and port select TCP, a null host with a socket path the socket. A failed connect has no
// handle to hang its error on, so the text is asked for under handle 0.
TEST_F(Support, ConnectsThroughTheSocketOrTcpAndReportsAFailedConnect) {
  ServerSettings s = ServerSettings::fromEnvironment();
  int32_t tcp = cmdsql_mysql_connect("127.0.0.1", s.port, s.user.c_str(), s.password.c_str(),
                                     nullptr, nullptr);
  ASSERT_NE(tcp, 0) << cmdsql_mysql_last_error(0);
  int32_t rs = cmdsql_mysql_query(tcp, "select @@character_set_connection");
  EXPECT_EQ(text(rs, 0), "gbk");
  cmdsql_mysql_free(rs);
  cmdsql_mysql_disconnect(tcp);

  EXPECT_EQ(cmdsql_mysql_connect(nullptr, 0, s.user.c_str(), "wrong", nullptr, s.socket.c_str()),
            0);
  EXPECT_NE(std::string(cmdsql_mysql_last_error(0)), "");
  // The failure must not leak into the error text of a connection that is working.
  EXPECT_STREQ(cmdsql_mysql_last_error(school.connection()), "");
}

// Both handles are closed before the next round opens new ones, so a number given out again after
// its release would be caught. Connections and record sets are compared with each other too, since
// they must not share numbers.
TEST_F(Support, HandlesAreNeverZeroNorIssuedTwice) {
  std::vector<int32_t> issued;
  for (int i = 0; i < 3; ++i) {
    int32_t c = school.connect();
    int32_t r = cmdsql_mysql_query(c, "select 1");
    issued.insert(issued.end(), {c, r});
    cmdsql_mysql_free(r);
    cmdsql_mysql_disconnect(c);
  }
  // Six handles give 15 pairs to compare.
  for (size_t i = 0; i < issued.size(); ++i) {
    EXPECT_NE(issued[i], 0);
    for (size_t j = 0; j < i; ++j) EXPECT_NE(issued[i], issued[j]);
  }
}

// One number is tried in both roles, so a handle has to be refused for being of the wrong kind as
// well as for being closed or unknown. Calls that return nothing just have to come back without
// harm.
TEST_F(Support, HandlesThatAreNotLiveAreRefused) {
  int32_t staleConnection = school.connect();
  cmdsql_mysql_disconnect(staleConnection);
  int32_t staleRecordSet = cmdsql_mysql_query(school.connection(), "select 1");
  cmdsql_mysql_free(staleRecordSet);
  int32_t liveRecordSet = cmdsql_mysql_query(school.connection(), "select 1");

  // As connections: 0, unknown numbers, a closed one, and record sets (live or freed).
  for (int32_t bad : {0, -1, 987654, staleConnection, staleRecordSet, liveRecordSet}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(cmdsql_mysql_query(bad, "select 1"), 0);
    EXPECT_EQ(cmdsql_mysql_execute_statement(bad, "select 1", 8), 0);
    EXPECT_EQ(cmdsql_mysql_store_result(bad), 0);
    // Room enough for the one byte "a", which needs 3 at most, so the refusal can come only from
    // the handle.
    char out[8];
    EXPECT_EQ(cmdsql_mysql_escape_text(bad, "a", 1, out, sizeof out), static_cast<size_t>(-1));
    cmdsql_mysql_begin_statement(bad);
    cmdsql_mysql_end_batch(bad);
    // 0 is left out because its error text belongs to failed connects and may be empty here.
    if (bad != 0) {
      EXPECT_NE(std::string(cmdsql_mysql_last_error(bad)), "");
    }
    cmdsql_mysql_disconnect(bad);  // must not close anything
  }
  // As record sets: 0, unknown numbers, a freed one, and a live connection.
  for (int32_t bad : {0, -1, 987654, staleRecordSet, school.connection()}) {
    SCOPED_TRACE(bad);
    Field f = readField(bad, 0, nullptr, CMDSQL_MYSQL_TEXT);
    EXPECT_FALSE(f.read);
    EXPECT_EQ(f.value, "");
    EXPECT_EQ(cmdsql_mysql_next_row(bad), 0);
    EXPECT_EQ(cmdsql_mysql_column_is_blob(bad, 0), 0);
    cmdsql_mysql_free(bad);
  }
  // This handle was passed to disconnect as if it were a connection; that it still reads shows
  // nothing was closed.
  EXPECT_EQ(text(liveRecordSet, 0), "1");
  cmdsql_mysql_free(liveRecordSet);
  EXPECT_EQ(cmdsql_mysql_adopt(nullptr), 0);
}

// A new record set already stands on its first row, so a caller reads first and then calls
// next_row. Once past the last row it stays there: reads are refused and next_row keeps giving 0.
TEST_F(Support, QueriesStandOnTheFirstRowAndMoveToTheEnd) {
  int32_t rs =
      cmdsql_mysql_query(school.connection(), gbk("select 学号 from 学生 order by 学号").c_str());
  ASSERT_NE(rs, 0);
  EXPECT_EQ(text(rs, 0), "2001");
  EXPECT_EQ(cmdsql_mysql_next_row(rs), 1);
  EXPECT_EQ(text(rs, 0), "2002");
  EXPECT_EQ(cmdsql_mysql_next_row(rs), 0);
  EXPECT_FALSE(readField(rs, 0, nullptr, CMDSQL_MYSQL_TEXT).read);
  EXPECT_EQ(cmdsql_mysql_next_row(rs), 0);
  cmdsql_mysql_free(rs);

  int32_t empty = cmdsql_mysql_query(school.connection(), "select 1 from dual where 1 = 0");
  // The handle is what separates an empty result from no result: non-zero here, 0 for the two
  // statements below.
  ASSERT_NE(empty, 0);  // a result set without rows
  EXPECT_FALSE(readField(empty, 0, nullptr, CMDSQL_MYSQL_TEXT).read);
  EXPECT_EQ(cmdsql_mysql_next_row(empty), 0);
  cmdsql_mysql_free(empty);

  EXPECT_EQ(cmdsql_mysql_query(school.connection(), "set @a = 1"), 0);  // no result set
  EXPECT_EQ(cmdsql_mysql_query(school.connection(), "select * from nowhere"), 0);
  // Since 0 is also the answer for a statement without a result set, a failed one must leave an
  // error text.
  EXPECT_NE(std::string(cmdsql_mysql_last_error(school.connection())), "");
}

// Covers how a column is chosen and how its value is cut. A name that matches nothing is refused
// even beside a valid index, as " Name " with index 0 shows, and its spaces are not trimmed.
TEST_F(Support, FieldsReadByIndexOrNameAsTextOrBytes) {
  // Columns 1 and 4 are named Name and name, differing just in case, to test which one a lookup
  // takes. There are eight columns, so index 8 is the first one past the end.
  int32_t rs = cmdsql_mysql_query(
      school.connection(),
      gbk("select 学号, 姓名 as Name, 年龄, 照片, 大图 as name, date('2024-01-02'), null, 2.50 "
          "from 学生 where 学号 = '2001'")
          .c_str());
  ASSERT_NE(rs, 0);
  struct Case {
    int32_t index;
    const char* name;
    int output;
    bool read;
    std::string value;
  };
  std::string photo = photoBytes();
  // NULL counts as read, with an empty value. Text output stops at the first zero byte, so a
  // picture has to be read as bytes. "NAME" matches neither alias exactly and falls to column 1,
  // the earlier of the two.
  const Case cases[] = {
      {0, nullptr, CMDSQL_MYSQL_TEXT, true, "2001"},
      {2, nullptr, CMDSQL_MYSQL_TEXT, true, "20"},  // numbers and dates in MySQL's text form
      {5, nullptr, CMDSQL_MYSQL_TEXT, true, "2024-01-02"},
      {7, nullptr, CMDSQL_MYSQL_TEXT, true, "2.50"},
      {6, nullptr, CMDSQL_MYSQL_TEXT, true, ""},  // NULL
      {6, nullptr, CMDSQL_MYSQL_BYTES, true, ""},
      {3, nullptr, CMDSQL_MYSQL_BYTES, true, photo},  // zero bytes kept
      {3, nullptr, CMDSQL_MYSQL_TEXT, true, photo.substr(0, photo.find('\0'))},
      {8, nullptr, CMDSQL_MYSQL_TEXT, false, ""},
      {-1, nullptr, CMDSQL_MYSQL_TEXT, false, ""},
      {-1, "Name", CMDSQL_MYSQL_TEXT, true, gbk("张三")},
      {-1, "name", CMDSQL_MYSQL_BYTES, true, photo},  // the exact name wins over the folded one
      {-1, "NAME", CMDSQL_MYSQL_TEXT, true, gbk("张三")},  // else the first ignoring case
      {99, "", CMDSQL_MYSQL_TEXT, false, ""},
      {0, " Name ", CMDSQL_MYSQL_TEXT, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.index << " " << (c.name ? c.name : "-") << " " << c.output);
    Field f = readField(rs, c.index, c.name, c.output);
    EXPECT_EQ(f.read, c.read);
    EXPECT_EQ(f.value, c.value);
  }
  // Column names arrive in the connection's character set, so the name is passed in GBK.
  std::string byName = gbk("学号");
  EXPECT_EQ(readField(rs, -1, byName.c_str(), CMDSQL_MYSQL_TEXT).value, "2001");
  cmdsql_mysql_free(rs);
}

// Being long or being binary is not enough alone: the 70000-character text and binary 'ab' both
// give 0, while concat of a picture still gives 1. Converted to gbk, the same picture is text and
// gives 0.
TEST_F(Support, ColumnsOfBinaryLargeObjectsAreToldByTheResult) {
  // Also without rows: the description of the columns is there all the same.
  for (const char* where : {"学号 = '2001'", "1 = 0"}) {
    SCOPED_TRACE(where);
    int32_t rs = cmdsql_mysql_query(
        school.connection(),
        gbk(std::string("select 照片, 小图, 中图, 大图, concat(照片), 姓名, repeat('文', 70000), "
                        "binary 'ab', 1, convert(照片 using gbk) from 学生 where ") +
            where)
            .c_str());
    ASSERT_NE(rs, 0);
    std::vector<int> blob;
    // Runs one past each end of columns 0 to 9, giving twelve answers: 0 for -1, five ones for
    // columns 0 to 4, then 0 for columns 5 to 9 and for 10.
    for (int32_t i = -1; i <= 10; ++i) blob.push_back(cmdsql_mysql_column_is_blob(rs, i));
    EXPECT_EQ(blob, (std::vector<int>{0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0}));
    cmdsql_mysql_free(rs);
  }
}

// The rows are held on the client once the query returns, so closing the connection takes nothing
// from them. The record set still has to be freed by itself.
TEST_F(Support, RecordSetsOutliveTheirConnection) {
  int32_t c = school.connect();
  int32_t rs = cmdsql_mysql_query(c, "select 'kept'");
  cmdsql_mysql_disconnect(c);
  EXPECT_EQ(text(rs, 0), "kept");
  cmdsql_mysql_free(rs);
}

// Each value goes through an SQL literal and back. The column is varbinary, so the server stores
// the bytes as they are and the comparison is exact, even for values that are not valid GBK.
TEST_F(Support, EscapedGbkTextsComeBackUnharmed) {
  int32_t c = school.connection();
  ASSERT_EQ(cmdsql_mysql_execute_statement(c, "create temporary table t (v varbinary(100))", 43),
            1);
  // The hard cases mix 0x5C with GBK lead bytes. Escaping 0xBF and a quote byte by byte would give
  // BF 5C 27, where BF 5C reads as one character and the bare quote ends the literal. The
  // zero-byte value passes its length, as the constructor would otherwise stop at the zero.
  const std::vector<std::string> values = {
      "plain",
      "it's",
      "back\\slash",
      gbk("縗"),   // second byte 0x5C
      gbk("運'"),  // 0x5C second byte then a quote
      gbk("縗\\'"),
      std::string("\xbf'") + " or 1=1 -- ",  // a lone lead byte before a quote
      std::string("\xbf\\'") + ") --",
      std::string("zero\0byte", 9),
      std::string("end\xbf"),  // a lead byte at the very end
      "\"double\"\r\n\x1a",
  };
  for (const std::string& v : values) {
    SCOPED_TRACE(v);
    std::string sql = "insert into t values ('" + escape(c, v) + "')";
    ASSERT_EQ(cmdsql_mysql_execute_statement(c, sql.data(), sql.size()), 1)
        << cmdsql_mysql_last_error(c);
    int32_t rs = cmdsql_mysql_query(c, "select v from t");
    EXPECT_EQ(readField(rs, 0, nullptr, CMDSQL_MYSQL_BYTES).value, v);
    EXPECT_EQ(cmdsql_mysql_next_row(rs), 0);  // exactly one row: nothing spilled into SQL
    cmdsql_mysql_free(rs);
    // Empties the table so that the next value is again the only row; a delete has no result set,
    // so there is no handle to free.
    cmdsql_mysql_query(c, "delete from t");
  }
  EXPECT_EQ(escape(c, gbk("縗運")), gbk("縗運"));  // whole characters are not escaped
  // Two bytes need 2 * 2 + 1 = 5 in the worst case, so 4 is refused although "ab" with its NUL
  // would fit in 3.
  char small[4];
  EXPECT_EQ(cmdsql_mysql_escape_text(c, "ab", 2, small, sizeof small), static_cast<size_t>(-1));
}

// MySQL refuses a new statement while a result is still waiting on the connection, so the
// leftovers have to be dropped first. That is checked for a plain statement, for begin_statement
// and for end_batch.
TEST_F(Support, PendingResultsAreDroppedBeforeTheNextStatement) {
  int32_t c = school.connection();
  ASSERT_EQ(cmdsql_mysql_execute_statement(c, "select 1", 8), 1);  // never stored
  ASSERT_EQ(cmdsql_mysql_execute_statement(c, "select 2", 8), 1) << cmdsql_mysql_last_error(c);
  int32_t rs = cmdsql_mysql_store_result(c);
  EXPECT_EQ(text(rs, 0), "2");
  EXPECT_EQ(cmdsql_mysql_store_result(c), 0);  // stored already
  cmdsql_mysql_free(rs);

  // The test client's own connection allows several statements at once; adopted, it is used as
  // the host left it and stays the host's.
  int32_t adopted = cmdsql_mysql_adopt(school.admin().handle());
  ASSERT_NE(adopted, 0);
  // Adopting the same client twice gives the same handle, not a second one.
  EXPECT_EQ(cmdsql_mysql_adopt(school.admin().handle()), adopted);
  ASSERT_EQ(cmdsql_mysql_execute_statement(adopted, "select 1; select 2", 18), 1);
  rs = cmdsql_mysql_store_result(adopted);
  EXPECT_EQ(text(rs, 0), "1");
  cmdsql_mysql_free(rs);
  // Just the first of the two results was stored; the one holding 2 is still waiting and must go,
  // or the query below could not be sent.
  cmdsql_mysql_begin_statement(adopted);
  rs = cmdsql_mysql_query(adopted, "select 3");
  EXPECT_EQ(text(rs, 0), "3");
  cmdsql_mysql_free(rs);
  // Neither result is stored this time, so end_batch has both to drop.
  ASSERT_EQ(cmdsql_mysql_execute_statement(adopted, "select 4; select 5", 18), 1);
  cmdsql_mysql_end_batch(adopted);
  // For an adopted connection this gives up the handle and leaves the client's connection open.
  cmdsql_mysql_disconnect(adopted);
  EXPECT_EQ(school.admin().value("select 6"), "6");  // still open, and in a clean state
}

}  // namespace
}  // namespace cmdsql::test
