#pragma once

#include <gtest/gtest.h>

#include <memory>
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

// The user's freedesktop folders the program uses (data, config, state, cache).
extern const char* const AppHomeVariables[4];
// Points all of them at Folder: the program's files then lie together under
// Folder/Halvane/Pelto Updater, as in the older one-folder layout.
void SetAppHomes(const std::string& Folder);

// SetAppHomes while it lives; the variables are put back as they were afterwards.
class ScopedAppHomes {
  public:
    explicit ScopedAppHomes(const std::string& Folder);
    ~ScopedAppHomes();
    ScopedAppHomes(const ScopedAppHomes&) = delete;
    ScopedAppHomes& operator=(const ScopedAppHomes&) = delete;

  private:
    std::string FSaved[4];
    bool FHad[4] = {};
};

// Fixture that points the program's folders into a temporary folder (SetAppHomes) for the
// duration of one test.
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
    std::unique_ptr<ScopedAppHomes> FHomes;
};

} // namespace pelto::test
