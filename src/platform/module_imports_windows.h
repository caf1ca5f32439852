// Which DLLs a loaded module imports, read from its import directory in this process's memory.
#pragma once

#include <string_view>

namespace pantrix {

// The module (DLL or executable) mapped in this process that holds `address`; nullptr when none.
const void* ModuleHolding(const void* address);

// Whether the module mapped at `module` names `dll` (compared without regard to ASCII case) in its
// import directory. False for anything that does not read as a mapped image.
bool ModuleImports(const void* module, std::string_view dll);

}  // namespace pantrix
