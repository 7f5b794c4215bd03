/*
 * Checks that SystemErrorText gives Japanese text for error numbers, and that a failed open in
 * cFileIO::ReadText shows one Japanese message. HasLatinLetters is the yardstick: any ASCII letter
 * in a text fails the check.
 */
#include <cerrno>

#include "platform/SystemError.h"
#include "platform/cFileIO.h"
#include "support/TestSupport.h"

using namespace tolvane;
using namespace tolvane::test;

namespace {

// Every byte of a multibyte UTF-8 character is 0x80 or above, negative when char is signed, so it
// falls outside both ranges and Japanese text never matches.
bool HasLatinLetters(const std::string& utf8) {
  for (char c : utf8)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  return false;
}

}  // namespace

// The numbers file and connection work meets read in Japanese, whatever
// the process locale says and whether or not a Japanese locale is installed.
TEST(SystemError, CommonNumbersReadInJapanese) {
  for (int err : {ENOENT, EACCES, EPERM, EISDIR, ENOTDIR, ENOSPC, EROFS, EEXIST, EIO, ELOOP,
                  ENAMETOOLONG, EMFILE, EFBIG, EDQUOT, EBUSY, ETXTBSY, EXDEV, ECONNREFUSED,
                  ETIMEDOUT}) {
    const std::string text = SystemErrorText(err);
    EXPECT_FALSE(text.empty()) << err;
    EXPECT_FALSE(HasLatinLetters(text)) << err << ": " << text;
  }
}

TEST(SystemError, ARareNumberStillSaysWhatItIs) {
  const std::string text = SystemErrorText(EHWPOISON);
  EXPECT_NE(text.find("システムエラー"), std::string::npos) << text;
  EXPECT_NE(text.find(std::to_string(EHWPOISON)), std::string::npos) << text;
}

TEST(SystemError, AFileThatCannotBeOpenedIsReportedInJapanese) {
  TempDir dir;
  RecordingDisplay shown;
  std::string text;
  EXPECT_FALSE(cFileIO::ReadText(dir.File("missing.sql"), text));
  ASSERT_EQ(shown.messages.size(), 1u);
  const std::string message = shown.messages[0];
  EXPECT_NE(message.find("を開けません。"), std::string::npos) << message;
  // The missing file must be described by the Japanese ENOENT text, not the C library's English
  // wording.
  EXPECT_EQ(message.find("No such file"), std::string::npos) << message;
  EXPECT_NE(message.find("そのようなファイルやディレクトリはありません"), std::string::npos) << message;
}
