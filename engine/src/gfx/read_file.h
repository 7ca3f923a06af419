#pragma once
// Reads a whole file straight into the buffer its user keeps (a string for
// text, a byte vector for images, fonts and sounds), so large assets are
// copied once, not through a stream buffer first.
#include <fstream>
#include <string>

namespace eng::gfx {

// False if the file cannot be opened or read to the end; `out` is then unspecified.
template <class Buffer>
bool readWholeFile(const std::string& path, Buffer& out) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    if (size < 0) return false;
    out.resize(static_cast<size_t>(size));
    in.seekg(0);
    return size == 0 || static_cast<bool>(in.read(reinterpret_cast<char*>(out.data()), size));
}

}  // namespace eng::gfx
