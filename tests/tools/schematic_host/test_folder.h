// A fresh folder for each test, removed afterwards, and small file helpers.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace transit_test {

class FolderTest : public ::testing::Test {
 protected:
  // The process id keeps test programs that run side by side apart, and the counter does the same
  // for tests within one process. An earlier process may have had the same id and left its folder
  // behind, so that is removed first. A derived fixture that overrides SetUp must call this one
  // before it uses Folder().
  void SetUp() override {
    static int counter = 0;
    folder_ = std::filesystem::path(::testing::TempDir()) /
              ("transit_test_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    // With an error code remove_all does not throw, so a failed clean-up does not fail the test.
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
  }

  const std::filesystem::path& Folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

inline void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
  // Creates missing folders on the way, so a test can write a nested file directly.
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out << bytes;
}

inline std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// What a FILE* collected, for output written to a temporary stream.
inline std::string Collected(std::FILE* stream) {
  // Reading starts over from the beginning each time, so a test may call this again, for instance
  // in its failure message, and get the full text.
  std::fflush(stream);
  std::rewind(stream);
  std::string text;
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, stream)) > 0;)
    text.append(buffer, got);
  return text;
}

}  // namespace transit_test
