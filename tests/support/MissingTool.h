#pragma once

#include <gtest/gtest.h>

namespace pelto::test {

// Whether a test that meets a missing tool fails instead of skipping: the test command sets
// PELTO_REQUIRE_TOOLS=1, for its install step installs every tool the tests use, so that a
// broken install step cannot hide behind skipped tests.
bool ToolsRequired();
// How a test ends that cannot run: a failure when what it lacks is a tool of the install
// step and tools are required, a skip otherwise; and the note its reason follows.
::testing::TestPartResult::Type CannotRunResult(bool ToolMissing);
const char* CannotRunNote(bool ToolMissing);

} // namespace pelto::test

// Ends the test as GTEST_SKIP() does, its reason streamed after it; a failure when
// ToolMissing and tools are required. A skip for anything else (not root, no loop device,
// a small volume) stays a skip: GTEST_SKIP() says that.
#define PELTO_SKIP_OR_FAIL(ToolMissing)                                                            \
    return GTEST_MESSAGE_(::pelto::test::CannotRunNote(ToolMissing),                               \
                          ::pelto::test::CannotRunResult(ToolMissing))
// Ends the test for a tool of the install step that is missing.
#define PELTO_SKIP_MISSING_TOOL() PELTO_SKIP_OR_FAIL(true)
