#pragma once

#include <gtest/gtest.h>

#include <string>

namespace pelto::test {

// A fresh temporary folder; removed with everything below it on destruction.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return FPath; }
    // Writes Content to a file below the folder, creating parents; returns its path.
    std::string WriteFile(const std::string& Relative, const std::string& Content) const;

  private:
    std::string FPath;
};

// Reads a whole file; empty when it cannot be read.
std::string ReadFile(const std::string& Path);

// Fixture that points the application data folder into a temporary folder
// (XDG_DATA_HOME) for the duration of one test.
class TempDataFolderTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The application data folder inside the temporary folder.
    std::string AppFolder() const;
    // Creates AppFolder()/Logs so that the log is written.
    void EnableLog() const;
    // The log's content; empty when there is none.
    std::string LogText() const;

    TempFolder FTemp;

  private:
    std::string FSavedXdg;
    bool FHadXdg = false;
};

} // namespace pelto::test
