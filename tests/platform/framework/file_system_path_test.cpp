/*
 * Checks how a path text is cut into a folder part and a file part. The cut falls after the last
 * slash or backslash, or after a drive colon when there is neither, and mixed separators come back
 * unchanged. A flag decides whether the folder keeps its closing separator.
 */
#include "framework/file_system_path.h"

#include <gtest/gtest.h>

#include "com/text.h"

namespace {

TEST(FileSystemPathTest, SplitsFolderAndFile) {
  struct Case {
    std::u16string_view path, folderWithSeparator, folder, file;
  };
  const Case cases[] = {
      {u"C:\\data\\net.mdb", u"C:\\data\\", u"C:\\data", u"net.mdb"},
      {u"/srv/data/net.mdb", u"/srv/data/", u"/srv/data", u"net.mdb"},
      {u"C:\\data/sub\\net.mdb", u"C:\\data/sub\\", u"C:\\data/sub", u"net.mdb"},
      {u"C:/data\\sub/net.mdb", u"C:/data\\sub/", u"C:/data\\sub", u"net.mdb"},
      {u"\\\\server\\share\\net.mdb", u"\\\\server\\share\\", u"\\\\server\\share", u"net.mdb"},
      {u"C:\\net.mdb", u"C:\\", u"C:\\", u"net.mdb"},  // a root keeps its separator
      {u"/net.mdb", u"/", u"/", u"net.mdb"},
      {u"C:net.mdb", u"C:", u"C:", u"net.mdb"},
      {u"net.mdb", u"", u"", u"net.mdb"},
      {u"C:\\data\\", u"C:\\data\\", u"C:\\data", u""},
      {u"", u"", u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(com::Utf16ToUtf8(c.path));
    const FileSystemPath path(c.path);
    EXPECT_EQ(path.GetPath(FileSystemPath::kKeepSeparator), c.folderWithSeparator);
    EXPECT_EQ(path.GetPath(0), c.folder);
    EXPECT_EQ(path.GetFile(), c.file);
  }
}

TEST(FileSystemPathTest, FolderWithSeparatorJoinsAnotherFile) {
  // Keeping the separator lets plain concatenation below form a valid path.
  const String folder =
      FileSystemPath(u"D:\\maps\\schematic.mdb").GetPath(FileSystemPath::kKeepSeparator);
  const String file = FileSystemPath(u"C:\\old\\place\\network.mdb").GetFile();
  EXPECT_EQ(folder + file, u"D:\\maps\\network.mdb");
}

}  // namespace
