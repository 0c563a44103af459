// GBK for test sources: tests are written in UTF-8 and convert their texts before they reach the
// library, and convert the library's answers back to compare or print them.
#ifndef CMDSQL_TESTS_SUPPORT_GBK_H_
#define CMDSQL_TESTS_SUPPORT_GBK_H_

#include <string>
#include <string_view>

namespace cmdsql::test {

std::string gbk(std::string_view utf8);
std::string utf8(std::string_view gbk);

}  // namespace cmdsql::test

#endif  // CMDSQL_TESTS_SUPPORT_GBK_H_
