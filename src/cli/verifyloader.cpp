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
    // Any failure to read the link leaves no places to try, and ModuleEntry then reports "not
    // found".
    std::error_code error;
    // /proc/self/exe resolves to the running program's own path, so the module is searched for
    // relative to wherever the program lies.
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    const auto folder = program.parent_path();
    // The place beside the program is tried first, so a module in the build tree wins over the one
    // under the library folder.
    return {folder / QUARNEL_VERIFY_MODULE, folder / QUARNEL_MODULE_DIR / QUARNEL_VERIFY_MODULE};
}

// The module's function of that name, loaded once; none, the reason
// printed, where it can't be.
void *ModuleEntry(const char *name)
{
    // Both statics are shared by every entry point. Once a module is open, later calls search an
    // empty list and only look up the name. A failed search is repeated on each call.
    static void *module = nullptr;
    static std::string why = "not found";
    for (const auto &place : module ? std::vector<std::filesystem::path>{} : ModulePlaces()) {
        if (!std::filesystem::exists(place))
            continue;
        module = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module)
            break;
        // Keeps the loader's text from the last place that existed but failed to open, for the
        // message printed below.
        why = ::dlerror();
    }
    void *entry = module ? ::dlsym(module, name) : nullptr;
    if (!entry)
        PrintError({}, "cannot load the decoder (" QUARNEL_VERIFY_MODULE "): " + why);
    return entry;
}

} // namespace

// Passes the file names as a count and an array of C strings borrowed from args.files, so they
// stay valid for the call. Returns 1 when the module can't be used, otherwise the module's own
// result.
int RunVerify(const VerifyArgs &args)
{
    using Entry = int (*)(int, const char *const *, int);
    const auto entry = reinterpret_cast<Entry>(ModuleEntry("quarnel_verify"));
    if (!entry)
        return 1;
    std::vector<const char *> files;
    for (const std::string &file : args.files)
        files.push_back(file.c_str());
    return entry(static_cast<int>(files.size()), files.data(), args.json ? 1 : 0);
}

std::optional<SnappedEnds> SnapToSilence(const std::filesystem::path &file, bool full, std::int32_t from,
                                         std::int32_t to, double seconds)
{
    using Entry = int (*)(const char *, int, int, int, double, int *, double *);
    const auto entry = reinterpret_cast<Entry>(ModuleEntry("quarnel_snap_silence"));
    if (!entry)
        return std::nullopt;
    // moved is both input and output: it starts at from and to, and the module writes the snapped
    // ends into it and their levels into dbfs.
    int moved[2] = {from, to};
    double dbfs[2] = {0.0, 0.0};
    // Any nonzero result counts as failure, and no ends are returned.
    if (entry(file.c_str(), full ? 1 : 0, from, to, seconds, moved, dbfs) != 0)
        return std::nullopt;
    return SnappedEnds{moved[0], moved[1], dbfs[0], dbfs[1]};
}

int RunRepair(const RepairArgs &args)
{
    using Entry = int (*)(const char *, const char *, int);
    const auto entry = reinterpret_cast<Entry>(ModuleEntry("quarnel_repair"));
    if (!entry)
        return 1;
    return entry(args.source.c_str(), args.target.c_str(), args.force ? 1 : 0);
}
