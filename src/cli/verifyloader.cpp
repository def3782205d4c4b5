// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands.h"

#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Where the verify module lies: beside the program in the build tree, or
// under the library folder of the prefix it is installed in.
std::vector<std::filesystem::path> ModulePlaces()
{
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    const auto folder = program.parent_path();
    return {folder / QUARNEL_VERIFY_MODULE, folder / QUARNEL_MODULE_DIR / QUARNEL_VERIFY_MODULE};
}

} // namespace

int RunVerify(const VerifyArgs &args)
{
    void *module = nullptr;
    std::string why = "not found";
    for (const auto &place : ModulePlaces()) {
        if (!std::filesystem::exists(place))
            continue;
        module = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module)
            break;
        why = ::dlerror();
    }
    using Entry = int (*)(int, const char *const *, int);
    const auto entry = module ? reinterpret_cast<Entry>(::dlsym(module, "quarnel_verify")) : nullptr;
    if (!entry) {
        PrintError({}, "cannot load the decoder (" QUARNEL_VERIFY_MODULE "): " + why);
        return 1;
    }
    std::vector<const char *> files;
    for (const std::string &file : args.files)
        files.push_back(file.c_str());
    // The module stays loaded: the program ends soon after.
    return entry(static_cast<int>(files.size()), files.data(), args.json ? 1 : 0);
}
