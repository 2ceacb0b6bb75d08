/*
 * Turns the connection type into the suffix of a parameterised test's name.
 */
#include "tests/support/BothConnectionsTest.h"

namespace pelto::test {

std::string ConnectionName(const ::testing::TestParamInfo<TConnectionType>& Info) {
    return Info.param == ctAS ? "ActiveSync" : "Drive";
}

} // namespace pelto::test
