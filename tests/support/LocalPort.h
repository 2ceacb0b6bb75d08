#pragma once

namespace pelto::test {

// A 127.0.0.1 port that was free a moment ago, for servers that take their port from a
// configuration file; 0 when none could be had.
int FreePort();

// Whether something accepts connections on 127.0.0.1:Port.
bool Accepts(int Port);

} // namespace pelto::test
