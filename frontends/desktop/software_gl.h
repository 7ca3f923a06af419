#pragma once
// Whether a GL implementation draws on the CPU. There our own renderer is
// faster: it redraws only what changed, where a software GL redraws and
// copies the whole window every frame.
#include <string_view>

namespace desktop {

// From the GL_RENDERER string (Mesa's llvmpipe and softpipe, its old swrast,
// the generic software rasterizers).
bool isSoftwareGl(std::string_view rendererName);

}  // namespace desktop
