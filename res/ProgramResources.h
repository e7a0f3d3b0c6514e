#pragma once
// All of the program's resources, for AfxSetResources.
#include "framework/core/AfxResources.h"

namespace res {

const AfxResources& ProgramResources();

}  // namespace res
