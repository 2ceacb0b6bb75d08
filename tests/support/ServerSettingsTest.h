#pragma once

#include "tests/support/TempDataFolder.h"

#include <string>
#include <utility>
#include <vector>

namespace pelto::test {

// A temporary data folder and no server address from the environment (the variables are
// restored afterwards), so that Servers.conf and the built-in addresses speak alone.
class ServerSettingsTest : public TempDataFolderTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Servers.conf of the data folder.
    std::string ConfigPath() const;
    void WriteConfig(const std::string& Text) const;

  private:
    std::vector<std::pair<std::string, std::string>> FSaved;
};

} // namespace pelto::test
