/*
 * Finds the svn program, then asks svn's own client libraries, loaded into this process, whether
 * the user's configuration sets an external diff. Both results land in the one SvnSetup behind
 * Setup(). The search has to come before the probe, which looks for the client library in the
 * folder of the program found. Entry points are looked up by name at run time, and where a library
 * or a required one is missing, ExternalDiffConfigured stays as it was.
 */
#include "svn/svn_setup.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/environment.hpp"
#include "platform/path.hpp"
#include "services/host_services.hpp"

namespace quibel {

SvnSetup& Setup() {
    static SvnSetup setup;
    return setup;
}

// An empty path is the only sign that discovery is due, so after a search that found nothing the
// next call searches and probes again.
void EnsureSvnDiscovered() {
    if (!Setup().SvnExecutablePath.empty()) return;
    FindSvnExecutable();
    ProbeDiffConfiguration();
}

// With SVN unset, "svn" is looked up on the search path. SVN=bin/svn leaves the path empty and
// puts bin/svn in RefusedSvnValue. Both fields are reset on the way, so no earlier result outlives
// a new search.
void FindSvnExecutable() {
    SvnSetup& setup = Setup();
    setup.RefusedSvnValue.clear();
    const std::optional<std::string> named = platform::GetEnvironment("SVN");
    // A full name in SVN is taken as it is, without a test; an empty SVN
    // names nothing.
    if (named && (named->empty() || platform::IsAbsolutePath(*named))) {
        setup.SvnExecutablePath = *named;
        return;
    }
    const std::string program = named.value_or("svn");
    setup.SvnExecutablePath.clear();
    if (platform::IsBareFileName(program)) {
        setup.SvnExecutablePath = platform::FindProgramOnSearchPath(program).value_or("");
        return;
    }
    setup.RefusedSvnValue = program;
}

namespace {

#if defined(_WIN32)
constexpr const char* kClientLibrary = "libsvn_client-1.dll";
constexpr const char* kAprLibrary = "libapr-1.dll";
constexpr const char* kSubrLibrary = "libsvn_subr-1.dll";
#else
constexpr const char* kClientLibrary = "libsvn_client-1.so.1";
constexpr const char* kAprLibrary = "libapr-1.so.0";
constexpr const char* kSubrLibrary = "libsvn_subr-1.so.1";
#endif

// The opening members of the client context, as every 1.x client library lays it out.
struct ClientContextPrefix {
    void* authBaton;
    void* notifyFunc;
    void* notifyBaton;
    void* logMsgFunc;
    void* logMsgBaton;
    // The one member used here; the five pointers before it give it its offset, 40 bytes in a
    // 64-bit process. The library allocates the context, which goes on beyond this prefix, so one
    // must not be created or copied here.
    void* config;
};

using AprInitialize = int (*)();
using AprAllocatorCreate = int (*)(void** allocator);
using AprAllocatorMaxFreeSet = void (*)(void* allocator, std::size_t size);
using SvnPoolCreateEx = void* (*)(void* parent, void* allocator);
using SvnClientCreateContext = void* (*)(ClientContextPrefix** context, void* pool);
using SvnConfigEnsure = void* (*)(const char* configDir, void* pool);
using SvnConfigGetConfig = void* (*)(void** config, const char* configDir, void* pool);
using AprHashGet = void* (*)(void* hash, const void* key, std::intptr_t keyLength);
using SvnConfigGet = void (*)(void* config, const char** value, const char* section, const char* option,
                              const char* defaultValue);

// Nothing checks Function against the library's real signature, so each alias must match it
// exactly. Callers test the result for null before they call it.
template <class Function>
Function EntryPoint(const platform::LibraryRef& library, const char* name) {
    return reinterpret_cast<Function>(library.Symbol(name));
}

platform::LibraryRef FindOrLoadClientLibrary(const std::string& svnPath) {
    if (auto loaded = platform::FindLoadedLibrary(kClientLibrary)) return loaded;
    // The folder must keep its closing separator, as the library's name is appended to it
    // directly.
    const std::string folder = svnPath.substr(0, NameOffset(svnPath));
    if (!folder.empty()) {
        if (auto beside = platform::LoadLibraryFile(folder + kClientLibrary)) return beside.value();
    }
#if defined(_WIN32)
    return {};
#else
    // Linux keeps the libraries in the system's library folders, not beside svn.
    auto system = platform::LoadLibraryFile(kClientLibrary);
    return system ? system.value() : platform::LibraryRef{};
#endif
}

// The configured diff-cmd, or nullptr; the probe ends early (with ok false)
// where an entry point it cannot do without is missing.
const char* LookUpDiffCommand(SvnSetup& setup, bool& ok) {
    // A null result with ok false means the setting is unknown; with ok true it means no diff-cmd
    // was found.
    ok = false;
    if (auto initialize = EntryPoint<AprInitialize>(setup.AprLibrary, "apr_initialize")) initialize();
    auto createAllocator = EntryPoint<AprAllocatorCreate>(setup.AprLibrary, "apr_allocator_create");
    if (!createAllocator) return nullptr;
    void*& allocator = setup.ProbeAllocator;
    createAllocator(&allocator);
    if (auto maxFree = EntryPoint<AprAllocatorMaxFreeSet>(setup.AprLibrary, "apr_allocator_max_free_set"))
        maxFree(allocator, 4194304);
    auto createPool = EntryPoint<SvnPoolCreateEx>(setup.SubrLibrary, "svn_pool_create_ex");
    if (!createPool) return nullptr;
    // The context, the configuration and the returned string live in this pool, so destroying it
    // would leave them dangling.
    void* pool = setup.ProbePool = createPool(nullptr, allocator);
    auto createContext = EntryPoint<SvnClientCreateContext>(setup.ClientLibrary, "svn_client_create_context");
    if (!createContext) return nullptr;
    ClientContextPrefix* context = nullptr;
    createContext(&context, pool);
    setup.ProbeContext = context;
    if (!context) return nullptr;
    if (auto ensure = EntryPoint<SvnConfigEnsure>(setup.SubrLibrary, "svn_config_ensure")) ensure(nullptr, pool);
    auto getConfig = EntryPoint<SvnConfigGetConfig>(setup.SubrLibrary, "svn_config_get_config");
    if (!getConfig) return nullptr;
    getConfig(&context->config, nullptr, pool);
    auto hashGet = EntryPoint<AprHashGet>(setup.AprLibrary, "apr_hash_get");
    if (!hashGet || !context->config) return nullptr;
    // The length -1 has APR measure the key as a null-terminated string.
    void* category = hashGet(context->config, "config", -1);
    if (!category) return nullptr;
    ok = true;
    const char* value = nullptr;
    if (auto get = EntryPoint<SvnConfigGet>(setup.SubrLibrary, "svn_config_get"))
        get(category, &value, "helpers", "diff-cmd", nullptr);
    return value;
}

}  // namespace

void ProbeDiffConfiguration() {
    SvnSetup& setup = Setup();
    // This comes first because loading the client library brings in the two it depends on, which
    // the next lines only look up and do not load.
    setup.ClientLibrary = FindOrLoadClientLibrary(setup.SvnExecutablePath);
    setup.AprLibrary = platform::FindLoadedLibrary(kAprLibrary);
    setup.SubrLibrary = platform::FindLoadedLibrary(kSubrLibrary);
    if (!setup.ClientLibrary || !setup.AprLibrary || !setup.SubrLibrary) return;
    bool ok = false;
    const char* diffCommand = LookUpDiffCommand(setup, ok);
    // Without an answer the flag keeps its value, initially true, so an unknown configuration
    // counts as one with an external diff.
    if (ok) setup.ExternalDiffConfigured = diffCommand != nullptr;
}

}  // namespace quibel
