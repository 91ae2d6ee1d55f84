#include "run/usage.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/test_support.h"

namespace tamrix {
namespace {

TEST(usage, fits_80_columns_and_shows_forms_that_work) {
  const std::string text(usage_text());
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) EXPECT_LT(line.size(), 80u) << line;
  EXPECT_NE(text.find("tamrix --help | -h | --version\n"), std::string::npos);
  // A blank after "=" would belong to the background file's name, which then never exists.
  EXPECT_NE(text.find("  BACK_FILE=name "), std::string::npos);
  EXPECT_EQ(text.find("BACK_FILE ="), std::string::npos);
}

// The usage, the manual page, the README and its page of messages say the same things.
TEST(usage, agrees_with_the_manual_page_and_the_readme) {
  const std::string man = testing::read_file(TAMRIX_SOURCE_DIR "/docs/tamrix.1");
  const std::string readme = testing::read_file(TAMRIX_SOURCE_DIR "/README.md");
  const std::string messages = testing::read_file(TAMRIX_SOURCE_DIR "/docs/messages.md");
  for (const char* form :
       {".BI BACK_FILE= name", ".BR \\-\\-help \" | \" \\-h \" | \" \\-\\-version",
        ".BI \"MIN = \" value", ".BI \"BACK = \" \"c1 ... c6\""}) {
    EXPECT_NE(man.find(form), std::string::npos) << form;
  }
  EXPECT_NE(readme.find("tamrix [LIST [PATTERN]] [PLOT | PLOT_ALL]"), std::string::npos);
  EXPECT_NE(readme.find("`BACK_FILE=name`"), std::string::npos);
  EXPECT_EQ(readme.find("BACK_FILE = "), std::string::npos);
  // Every exit status of the usage is in the table of the messages page and in the manual page.
  for (const char* status : {"0", "1", "4", "8", "12", "16", "20"}) {
    EXPECT_NE(std::string(usage_text()).find("\n  " + std::string(status) + " "), std::string::npos)
        << status;
    EXPECT_NE(messages.find("| " + std::string(status) + " |"), std::string::npos) << status;
    EXPECT_NE(man.find(".B " + std::string(status) + "\n"), std::string::npos) << status;
  }
}

}  // namespace
}  // namespace tamrix
