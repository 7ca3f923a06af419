#pragma once
// Whether a GL implementation draws on the CPU. There our own renderer is
// faster: it redraws only what changed, where a software GL redraws and
// copies the whole window every frame.
#include <string>
#include <string_view>

namespace desktop {

// From the GL_RENDERER string (Mesa's llvmpipe and softpipe, its old swrast,
// the generic software rasterizers).
bool isSoftwareGl(std::string_view rendererName);

// Whether this machine has a graphics device a GL driver could draw on (a
// DRM card or render node, an NVIDIA device) under `devices` (normally
// "/dev"). Without one, any GL is a software one: the game then draws with
// its own renderer without loading a GL driver first (tens of MiB for
// nothing). Where the folder cannot be read, the answer is yes.
bool gpuDevicePresent(const std::string& devices = "/dev");

}  // namespace desktop
