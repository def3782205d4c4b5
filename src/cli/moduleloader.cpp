// SPDX-License-Identifier: GPL-3.0-or-later
// The modules quarnel-cli loads for the commands that need FFmpeg's
// libraries, which take longer to load than the other commands take to run.
#include "commands.h"

#include <dlfcn.h>
#include <filesystem>
#include <map>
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

// The module's entry of that name, the module loaded once; none, the reason
// printed on standard error, where it can't be.
void *LoadEntry(const char *module, const char *entry, const char *what)
{
    struct Loaded
    {
        void *handle = nullptr;
        std::string why = "not found";
    };
    static std::map<std::string, Loaded> modules;
    Loaded &loaded = modules[module];
    for (const auto &place : loaded.handle ? std::vector<std::filesystem::path>{} : ModulePlaces(module)) {
        if (!std::filesystem::exists(place))
            continue;
        loaded.handle = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (loaded.handle)
            break;
        loaded.why = ::dlerror();
    }
    void *found = loaded.handle ? ::dlsym(loaded.handle, entry) : nullptr;
    if (!found)
        PrintError({}, std::string("cannot load ") + what + " (" + module + "): " + loaded.why);
    // The modules stay loaded: the program ends soon after.
    return found;
}

void *DecoderEntry(const char *entry)
{
    return LoadEntry(QUARNEL_VERIFY_MODULE, entry, "the decoder");
}

} // namespace

int RunVerify(const VerifyArgs &args)
{
    using Entry = int (*)(int, const char *const *, int);
    const auto entry = reinterpret_cast<Entry>(DecoderEntry("quarnel_verify"));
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
    const auto entry = reinterpret_cast<Entry>(DecoderEntry("quarnel_snap_silence"));
    if (!entry)
        return std::nullopt;
    int moved[2] = {from, to};
    double dbfs[2] = {0.0, 0.0};
    if (entry(file.c_str(), full ? 1 : 0, from, to, seconds, moved, dbfs) != 0)
        return std::nullopt;
    return SnappedEnds{moved[0], moved[1], dbfs[0], dbfs[1]};
}

int RunRepair(const RepairArgs &args)
{
    using Entry = int (*)(const char *, const char *, int);
    const auto entry = reinterpret_cast<Entry>(DecoderEntry("quarnel_repair"));
    if (!entry)
        return 1;
    return entry(args.source.c_str(), args.target.c_str(), args.force ? 1 : 0);
}

int RunInContainerModule(int argc, const char *const *argv)
{
    using Entry = int (*)(int, const char *const *);
    const auto entry =
        reinterpret_cast<Entry>(LoadEntry(QUARNEL_MEDIA_MODULE, "quarnel_media_main", "the container reader"));
    return entry ? entry(argc, argv) : 1;
}
