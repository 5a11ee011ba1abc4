#pragma once

#include <string>

namespace quorlin::test {

// Opens a pseudo-terminal pair set raw, so bytes pass unchanged, and closes the slave side: its
// path serves as a serial or parallel port. Returns the master descriptor (the caller closes
// it); throws when no pair can be had.
int OpenRawPty(std::string& slavePath);

} // namespace quorlin::test
