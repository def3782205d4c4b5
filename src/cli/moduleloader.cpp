// SPDX-License-Identifier: GPL-3.0-or-later
// The modules quarnel-cli loads for the commands that need FFmpeg's
// libraries, which take longer to load than the other commands take to run.
#include "commands.h"

#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Where a module lies: beside the program in the build tree, or under the
// library folder of the prefix it is installed in.
std::vector<std::filesystem::path> ModulePlaces(const char *name)
{
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    const auto folder = program.parent_path();
    return {folder / name, folder / QUARNEL_MODULE_DIR / name};
}

// The module's entry of that name, or none once said why on standard error.
void *LoadEntry(const char *module, const char *entry, const char *what)
{
    void *loaded = nullptr;
    std::string why = "not found";
    for (const auto &place : ModulePlaces(module)) {
        if (!std::filesystem::exists(place))
            continue;
        loaded = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (loaded)
            break;
        why = ::dlerror();
    }
    void *found = loaded ? ::dlsym(loaded, entry) : nullptr;
    if (!found)
        PrintError({}, std::string("cannot load ") + what + " (" + module + "): " + why);
    // The module stays loaded: the program ends soon after.
    return found;
}

} // namespace

int RunVerify(const VerifyArgs &args)
{
    using Entry = int (*)(int, const char *const *, int);
    const auto entry = reinterpret_cast<Entry>(LoadEntry(QUARNEL_VERIFY_MODULE, "quarnel_verify", "the decoder"));
    if (!entry)
        return 1;
    std::vector<const char *> files;
    for (const std::string &file : args.files)
        files.push_back(file.c_str());
    return entry(static_cast<int>(files.size()), files.data(), args.json ? 1 : 0);
}

int RunInContainerModule(int argc, const char *const *argv)
{
    using Entry = int (*)(int, const char *const *);
    const auto entry =
        reinterpret_cast<Entry>(LoadEntry(QUARNEL_MEDIA_MODULE, "quarnel_media_main", "the container reader"));
    return entry ? entry(argc, argv) : 1;
}
