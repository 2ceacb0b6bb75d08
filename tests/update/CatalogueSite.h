#pragma once

#include "net/ServerConfig.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/VendorServer.h"
#include "update/catalogues/CatalogueFetch.h"

#include <memory>
#include <string>

namespace pelto::test {

// A vendor server over a folder of its own, set as every server address for one test.
class CatalogueSiteTest : public TempDataFolderTest {
  protected:
    void SetUp() override {
        TempDataFolderTest::SetUp();
        EnableLog();
        FTemp.WriteFile("site/.keep", "");
        FServer = std::make_unique<VendorServer>(FTemp.Path() + "/site");
        FServer->UseAsVendor();
    }
    void TearDown() override {
        FServer.reset();
        TempDataFolderTest::TearDown();
    }

    // Serves Content at Path ("/airspace/airspaces.txt").
    void Publish(const std::string& Path, const std::string& Content) const {
        FTemp.WriteFile("site" + Path, Content);
    }
    // Serves the fixture tests/data/update/<Fixture> at Path.
    void PublishFixture(const std::string& Path, const std::string& Fixture) const {
        Publish(Path, ReadFile(std::string(PELTO_TEST_DATA_DIR) + "/update/" + Fixture));
    }

    // A refresh that starts now, as the connection thread makes one.
    static TCatalogueFetch Refresh() { return CatalogueFetchFor(GetServerConfig()); }

    std::unique_ptr<VendorServer> FServer;
};

} // namespace pelto::test
